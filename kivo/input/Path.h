// Element paths of the XML model document, for the error list.
#pragma once

#include "kivo/semantics/XPath.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace KIVO
{
    // The elements of a model document, by id. The order is part of the format: the ids
    // index the segment table of Path.
    enum Tag : int32_t
    {
        tagNta = 0,
        tagImports,
        tagDeclaration,
        tagTemplate,
        tagInstantiation,
        tagSystem,
        tagName,
        tagParameter,
        tagLocation,
        tagInit,
        tagTransition,
        tagUrgent,
        tagCommitted,
        tagSource,
        tagTarget,
        tagLabel,
        tagNail,
        tagCount
    };

    // The id of an element name (exact, case-sensitive), or -1 when it is no element of
    // the format.
    int32_t tagOf(const char* name);
    // The element name of an id.
    const char* elementName(int32_t tag);

    // The path of the element being read, such as /nta/template[2]/location[3]/label[1].
    // One level per depth of the document holds what has been seen under the current
    // parent at that depth: the last element and how many of each kind. Counting per kind
    // keeps entering an element and writing the path independent of the number of
    // siblings.
    class Path : public XPath
    {
    public:
        Path();

        // A new element at the current depth; its children go one level below.
        void enter(int32_t tag);
        // Closes the deepest level and answers the element that it belonged to, or -1
        // when no element is open.
        int32_t leave();
        // Open elements.
        size_t depth() const { return levels.size() - 1; }
        // The 1-based number of the innermost open element among the elements of its name
        // under its parent, as get() writes it; 0 when no element is open.
        int32_t place() const;

        std::string get() const override;

    private:
        struct Level
        {
            int32_t last = -1;
            std::array<int32_t, tagCount> seen{};
        };

        std::vector<Level> levels;
    };
}
