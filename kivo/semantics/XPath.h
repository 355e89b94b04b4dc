#ifndef OSTREL_KIVO_SEMANTICS_XPATH_H
#define OSTREL_KIVO_SEMANTICS_XPATH_H

#include <string>

namespace KIVO {

// Supplies the element path of the document part being read or checked, such as
// /nta/template[2]/transition[3]/label[@kind="guard"]. The error list asks for it at the
// moment a record is made.
class XPath {
public:
    virtual ~XPath() = default;
    virtual std::string get() const = 0;
};

} // namespace KIVO

#endif
