/*
 * Rewrites a comparison as x - y ~ c by walking + and - nodes with a sign. Integer and boolean
 * leaves move to c, and other leaves become x or y.
 */
#include "loading/LinearTerms.h"

using namespace KIVO;

LinearTerms::LinearTerms(const expression_t& comparison) {
    add(comparison[0], true);
    add(comparison[1], false);
}

void LinearTerms::add(const expression_t& e, bool positive) {
    type_t base = e.getType().getBase();
    if (base == type_t::kindInt || base == type_t::kindBool) {
        // c collects the integers moved to the right-hand side, hence the sign flip.
        position_t at = e.getPosition();
        // For x - 3 < y + 2, the walk sets x, then c = 3, then y, then c = 3 + 2, which gives x -
        // y < 5.
        if (c.empty()) {
            c = positive ? expression_t::createUnary(at, nodeNegate, e, type_t::kindInt) : e;
        } else {
            c = expression_t::createBinary(at, positive ? opSubtract : opAdd, c, e, type_t::kindInt);
        }
    } else if (e.getKind() == opAdd) {
        add(e[0], positive);
        add(e[1], positive);
    } else if (e.getKind() == opSubtract) {
        add(e[0], positive);
        add(e[1], !positive);
    } else if (positive) {
        x = e;
    } else {
        y = e;
    }
}
