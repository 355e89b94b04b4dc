/*
 * Checks Path, which follows the nesting of elements as a document is read. enter and leave push
 * and pop tags, and get writes the open elements as a slash path. Numbered kinds carry their
 * one-based count among earlier siblings of the same kind under the same parent. tagOf and
 * elementName map names and tags both ways.
 */
#include "kivo/input/Path.h"

#include <gtest/gtest.h>

using namespace KIVO;

namespace
{
    TEST(Path, NumbersRepeatedElementsPerParent)
    {
        Path path;
        EXPECT_EQ(path.get(), "");
        path.enter(tagNta);
        path.enter(tagDeclaration);
        EXPECT_EQ(path.leave(), tagDeclaration);
        path.enter(tagTemplate);
        EXPECT_EQ(path.leave(), tagTemplate);
        // This is the second template under nta, so its segment is template[2]; the declaration
        // entered before it does not add to that count.
        path.enter(tagTemplate);
        // Three locations are entered and only the first two are left, so the third stays open as
        // location[3].
        for (int i = 0; i < 3; ++i) {
            path.enter(tagLocation);
            if (i < 2) {
                EXPECT_EQ(path.leave(), tagLocation);
            }
        }
        path.enter(tagName);
        EXPECT_EQ(path.leave(), tagName);
        path.enter(tagLabel);
        EXPECT_EQ(path.get(), "/nta/template[2]/location[3]/label[1]");
        EXPECT_EQ(path.depth(), 4u);
        EXPECT_EQ(path.place(), 1);
        // Counts start again under a new parent.
        EXPECT_EQ(path.leave(), tagLabel);
        EXPECT_EQ(path.leave(), tagLocation);
        // Transition starts at 1 although three locations came before it under this template,
        // since each kind keeps its own count.
        path.enter(tagTransition);
        path.enter(tagNail);
        path.enter(tagLabel);
        EXPECT_EQ(path.get(), "/nta/template[2]/transition[1]/nail[1]/label[1]");
        // The place is the number the path writes for the innermost element.
        path.leave();
        path.leave();
        EXPECT_EQ(path.place(), 1);
        path.leave();
        path.enter(tagTransition);
        EXPECT_EQ(path.place(), 2);
        path.leave();
        EXPECT_EQ(path.place(), 2); // template[2]
        path.leave();
        EXPECT_EQ(path.place(), 1); // nta
        path.leave();
        // With nothing entered, place gives 0.
        EXPECT_EQ(path.place(), 0);
    }

    TEST(Path, WritesEverySegmentAndStopsAtTheFirstEmptyLevel)
    {
        // Unnumbered elements have no count, numbered ones count their kind only.
        Path path;
        path.enter(tagNta);
        path.enter(tagImports);
        path.leave();
        path.enter(tagSystem);
        EXPECT_EQ(path.get(), "/nta/system");
        path.leave();
        path.enter(tagInstantiation);
        EXPECT_EQ(path.get(), "/nta/instantiation");
        path.leave();
        path.enter(tagTemplate);
        // Children that are never numbered write their bare name; each listed tag is checked under
        // the first template.
        for (int32_t tag : {tagName, tagParameter, tagDeclaration, tagInit, tagUrgent, tagCommitted, tagSource, tagTarget}) {
            path.enter(tag);
            EXPECT_EQ(path.get(), std::string("/nta/template[1]/") + elementName(tag));
            path.leave();
        }
        path.enter(tagTransition);
        path.leave();
        path.enter(tagLocation);
        path.leave();
        path.enter(tagTransition);
        EXPECT_EQ(path.get(), "/nta/template[1]/transition[2]");
        EXPECT_EQ(path.leave(), tagTransition);
        EXPECT_EQ(path.leave(), tagTemplate);
        EXPECT_EQ(path.leave(), tagNta);
        // Leaving an empty path returns -1, and get is still expected to write /nta afterwards,
        // not the empty string a new Path gives.
        EXPECT_EQ(path.leave(), -1);
        EXPECT_EQ(path.get(), "/nta");
    }

    TEST(Path, KnowsExactlyTheElementsOfTheFormat)
    {
        for (int32_t tag = 0; tag < tagCount; ++tag) {
            EXPECT_EQ(tagOf(elementName(tag)), tag);
        }
        // Names must match exactly: a change of case, a trailing space, a plural or an unknown
        // word each give -1.
        for (const char* name : {"", "NTA", "Template", "model", "label ", "nails"}) {
            EXPECT_EQ(tagOf(name), -1) << name;
        }
    }
}
