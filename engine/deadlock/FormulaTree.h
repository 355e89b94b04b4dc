#ifndef OSTREL_ENGINE_DEADLOCK_FORMULATREE_H
#define OSTREL_ENGINE_DEADLOCK_FORMULATREE_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "constraints/Cdd.h"
#include "engine/deadlock/DeadlockHelper.h"
#include "model/base/Ref.h"
#include "model/formulas/AbstractTCTLExpression.h"

class Allocator;
class CannotEvaluateExpression;
class GlobalState;

// A state formula held as its tree of conjunctions and disjunctions, for the query and
// restricted delay stages. Its disjunctive normal form multiplies out every conjunction of
// disjunctions: a negated union of k boxes, not (B0 or ... or Bk-1), has 4^k disjuncts,
// each a choice of one atom per box. Held as a tree, the integer atoms are decided on a
// state's discrete part, and the clock and deadlock atoms left make the formula's set in a
// zone as a diagram, one operation per node: the cost follows the pieces the zone really
// splits into, not the atoms' choices.
//
// A formula whose normal form has at most kLargestNormalForm disjuncts is cheaper as
// disjuncts (zone cuts, no diagram), and the stages keep those; normalFormSize tells.
class FormulaTree {
public:
    static constexpr std::uint64_t kLargestNormalForm = 16;

    // What a formula, or one of its nodes, is on a discrete state.
    enum class Value : std::uint8_t { kFalse, kTrue, kOpen };

    // Per-caller working memory of one decision and the set built from it: callers whose
    // calls may interleave keep their own. The atom list is what a convex residue cuts by.
    struct Decision {
        std::vector<Value> values;
        std::vector<bool> needed;
        std::vector<AbstractTCTLExpression*> atoms;
        std::vector<cdd> sets;
        bool convex = false;
    };

    // Reports an atom that cannot be evaluated (each stage words its own warning).
    using Warn = void (*)(const CannotEvaluateExpression&);

    FormulaTree() = default;
    FormulaTree(const FormulaTree&) = delete;
    FormulaTree& operator=(const FormulaTree&) = delete;

    // Takes the formula (null: an empty tree, which is false everywhere); it must be held by
    // a handle, which the tree keeps.
    void build(AbstractTCTLExpression* formula, Warn warn);
    bool empty() const { return nodes.empty(); }
    // The number of disjuncts of the formula's normal form, saturating above
    // kLargestNormalForm.
    std::uint64_t normalFormSize() const { return normalForm; }
    bool hasDeadlockAtom() const { return static_cast<bool>(helper); }

    // Decides the integer atoms on the state (one that cannot be evaluated is false) and
    // from them every node. When the formula is open, decision.convex tells whether what is
    // left is one conjunction of clock atoms (no open disjunction, no deadlock atom); then
    // decision.atoms holds them in formula order.
    Value decide(GlobalState* state, Decision& decision) const;
    // After decide: constrains the state by the convex residue's clock atoms, closing after
    // each; false at the first that empties the zone or cannot be evaluated.
    bool cut(GlobalState* state, const Decision& decision) const;
    // After decide answered open: the formula's set within u's zone as a reduced diagram.
    // The atoms are applied as in a search (strict lower bounds stay strict); an atom that
    // cannot be evaluated holds nowhere. With a deadlock atom the deadlocked part is that
    // of u's zone, computed once: within a zone closed under delay (within the
    // invariants) it is that of each valuation.
    cdd setIn(GlobalState* u, Decision& decision, Allocator& allocator) const;

private:
    enum class Kind : std::uint8_t { kAnd, kOr, kClock, kDiscrete, kDeadlock, kNotDeadlock };
    // Nodes in post-order, so operands come before their connective and the root is last.
    struct Node {
        Kind kind;
        std::uint32_t left = 0, right = 0;
        AbstractTCTLExpression* atom = nullptr;
    };

    std::uint32_t add(AbstractTCTLExpression* formula, std::uint64_t& size);

    Ref<AbstractTCTLExpression> formula;
    std::vector<Node> nodes;
    std::uint64_t normalForm = 0;
    // Every deadlock atom of one system stands for the same set; one helper serves.
    Ref<DeadlockHelper> helper;
    Warn warn = nullptr;
};

#endif
