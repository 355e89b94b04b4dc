#ifndef OSTREL_MODEL_TABLES_INTEGER_INFO_H
#define OSTREL_MODEL_TABLES_INTEGER_INFO_H

#include <cstdint>
#include <iosfwd>
#include <string>

// The process-wide table of bounded integer variables. The index of an entry is also the
// variable's position in every valuation (IntegerVector). Hidden entries ("#depth") are
// appended after every model variable, so the non-hidden ones are always the leading ones.
class IntegerInfo {
public:
    struct Entry {
        int32_t lower;
        int32_t upper;
        int32_t initial;
        int32_t index;
        std::string name;
        bool hidden;
    };

    IntegerInfo() = delete;

    static void addVariable(const char* name, int32_t lower, int32_t upper, int32_t initial);
    // Appends a hidden entry with the whole int range as domain; returns its index.
    static int addHiddenVariable(const char* name, int32_t initial);
    // Index of the first entry with this name (hidden ones included), -1 when none.
    static int find(const char* name);
    static void clear();

    static int size();
    static int nonHiddenCount() { return nonHidden; }
    static const Entry& get(int index);

    // Debug listing of every entry with its domain and initial value.
    static void print(std::ostream& out);

private:
    // Inline: the store compares this many values for every stored state it meets.
    static inline int nonHidden = 0;
};

#endif
