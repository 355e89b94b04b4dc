/*
 * Tracks the element path of an XML model document while it is read. Each Level in the vector
 * stands for one depth: it records the last tag entered at that depth and counts, per tag, the
 * elements seen under the current parent. get() writes a segment per level from those two values.
 * enter and leave must be called in matching pairs as elements open and close.
 */
#include "kivo/input/Path.h"

#include <cstring>

namespace KIVO
{
    namespace
    {
        // Indexed by Tag, so this order must match the enum.
        constexpr const char* names[tagCount] = {
            "nta", "imports", "declaration", "template", "instantiation", "system",
            "name", "parameter", "location", "init", "transition", "urgent",
            "committed", "source", "target", "label", "nail"};

        // Elements that repeat under one parent are numbered in the path.
        constexpr bool numbered(int32_t tag)
        {
            return tag == tagTemplate || tag == tagLocation || tag == tagTransition ||
                   tag == tagLabel || tag == tagNail;
        }
    }

    // A linear strcmp over 17 names. Any unknown name, including one differing only in case,
    // answers -1.
    int32_t tagOf(const char* name)
    {
        for (int32_t tag = 0; tag < tagCount; ++tag) {
            if (std::strcmp(names[tag], name) == 0) {
                return tag;
            }
        }
        return -1;
    }

    const char* elementName(int32_t tag)
    {
        return tag >= 0 && tag < tagCount ? names[tag] : "";
    }

    Path::Path()
        : levels(1)
    {
    }

    void Path::enter(int32_t tag)
    {
        Level& level = levels.back();
        level.last = tag;
        // The tag indexes both seen and names, so it must lie in 0..tagCount-1.
        ++level.seen[tag];
        // The new level starts with last set to -1 and all counts at zero, so sibling numbers
        // restart under each new parent.
        levels.emplace_back();
    }

    int32_t Path::leave()
    {
        if (levels.size() < 2) {
            return -1;
        }
        levels.pop_back();
        // The parent level still records the closed element as last, so its tag is what is
        // answered.
        return levels.back().last;
    }

    int32_t Path::place() const
    {
        if (levels.size() < 2) {
            return 0;
        }
        const Level& parent = levels[levels.size() - 2];
        // After entering nta, then two location elements in turn under it, the parent level's
        // seen[tagLocation] is 2, so place answers 2.
        return parent.seen[parent.last];
    }

    std::string Path::get() const
    {
        std::string path;
        for (const Level& level : levels) {
            // The deepest level has no child yet (last is -1), so the path ends there.
            if (level.last < 0) {
                break;
            }
            path += '/';
            path += names[level.last];
            // With levels holding nta, then template with seen[tagTemplate] 2, the result is
            // /nta/template[2].
            if (numbered(level.last)) {
                path += '[';
                path += std::to_string(level.seen[level.last]);
                path += ']';
            }
        }
        return path;
    }
}
