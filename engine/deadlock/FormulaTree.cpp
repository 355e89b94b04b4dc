/*
 * Flattens a formula into nodes in post-order, with operands before their node and the root last,
 * and sizes its disjunctive normal form on the way. decide evaluates the discrete atoms and folds
 * them up in three values. When the root stays open, it marks the open nodes the root depends on
 * and tells whether their set is one zone. cut (convex case) and setIn (diagram case) then read
 * that Decision.
 */
#include "engine/deadlock/FormulaTree.h"

#include <algorithm>

#include "engine/deadlock/CDDDeadlockExpr.h"
#include "engine/deadlock/DiagramZones.h"
#include "engine/deadlock/NotDeadlockExpr.h"
#include "model/base/Bug.h"
#include "model/base/CannotEvaluateExpression.h"
#include "model/formulas/AndExpr.h"
#include "model/formulas/OrExpr.h"
#include "model/states/Allocator.h"
#include "model/states/GlobalState.h"
#include "model/zones/Region.h"

void FormulaTree::build(AbstractTCTLExpression* f, Warn w) {
    formula = Ref<AbstractTCTLExpression>(f);
    nodes.clear();
    helper = Ref<DeadlockHelper>();
    warn = w;
    normalForm = 0;
    // The root's size lands in normalForm; a null formula leaves it 0 and the tree without nodes.
    if (f) add(f, normalForm);
}

std::uint32_t FormulaTree::add(AbstractTCTLExpression* f, std::uint64_t& size) {
    // Formula trees are as deep as the query's expression, which the parser limits.
    Node node;
    std::uint64_t left = 0, right = 0;
    if (auto* both = dynamic_cast<AndExpr*>(f)) {
        node.kind = Kind::kAnd;
        node.left = add(both->getLeft().get(), left);
        node.right = add(both->getRight().get(), right);
        // Conjunctions multiply disjunct counts and disjunctions add them: (a || b) && (c || d)
        // has size 2 * 2 = 4.
        size = left * right;
    } else if (auto* either = dynamic_cast<OrExpr*>(f)) {
        node.kind = Kind::kOr;
        node.left = add(either->getLeft().get(), left);
        node.right = add(either->getRight().get(), right);
        size = left + right;
    } else {
        node.atom = f;
        size = 1;
        if (auto* d = dynamic_cast<CDDDeadlockExpr*>(f)) {
            node.kind = Kind::kDeadlock;
            // The first helper found, left operand first, serves every deadlock atom in setIn.
            if (!helper) helper = d->getHelper();
        } else if (auto* n = dynamic_cast<NotDeadlockExpr*>(f)) {
            node.kind = Kind::kNotDeadlock;
            if (!helper) helper = n->getHelper();
        } else {
            node.kind = f->getType() == AbstractTCTLExpression::kClock ? Kind::kClock : Kind::kDiscrete;
        }
    }
    // Saturated, so the product of sizes cannot wrap.
    size = std::min<std::uint64_t>(size, kLargestNormalForm + 1);
    nodes.push_back(node);
    // A node's slot comes after its operands', so every parent's index is above its operands'
    // indices.
    return static_cast<std::uint32_t>(nodes.size() - 1);
}

FormulaTree::Value FormulaTree::decide(GlobalState* state, Decision& decision) const {
    const std::size_t n = nodes.size();
    decision.values.resize(n);
    decision.needed.assign(n, false);
    decision.atoms.clear();
    decision.convex = false;
    if (n == 0) return Value::kFalse;
    std::vector<Value>& v = decision.values;
    for (std::size_t i = 0; i < n; ++i) {
        const Node& node = nodes[i];
        switch (node.kind) {
            case Kind::kDiscrete:
                try {
                    v[i] = node.atom->evaluate(state) ? Value::kTrue : Value::kFalse;
                } catch (const CannotEvaluateExpression& e) {
                    if (warn) warn(e);
                    // A discrete atom that cannot be evaluated counts as false after the warning.
                    v[i] = Value::kFalse;
                }
                break;
            case Kind::kAnd:
                v[i] = v[node.left] == Value::kFalse || v[node.right] == Value::kFalse ? Value::kFalse
                       : v[node.left] == Value::kTrue && v[node.right] == Value::kTrue ? Value::kTrue
                                                                                        : Value::kOpen;
                break;
            case Kind::kOr:
                v[i] = v[node.left] == Value::kTrue || v[node.right] == Value::kTrue ? Value::kTrue
                       : v[node.left] == Value::kFalse && v[node.right] == Value::kFalse ? Value::kFalse
                                                                                          : Value::kOpen;
                break;
            default: v[i] = Value::kOpen; break;
        }
    }
    const Value root = v[n - 1];
    if (root != Value::kOpen) return root;
    // The open nodes that the root's value depends on: an operand that is true adds
    // nothing to a conjunction, one that is false nothing to a disjunction.
    decision.needed[n - 1] = true;
    decision.convex = true;
    // Walking indices downward visits each node before its operands, so needed spreads from the
    // root. Only open operands are marked, so every needed node is open.
    for (std::size_t i = n; i-- > 0;) {
        if (!decision.needed[i]) continue;
        const Node& node = nodes[i];
        if (node.kind == Kind::kAnd || node.kind == Kind::kOr) {
            const bool l = v[node.left] == Value::kOpen, r = v[node.right] == Value::kOpen;
            decision.needed[node.left] = l;
            decision.needed[node.right] = r;
            // A disjunction of two open operands may be a union of zones, and a deadlock set may
            // not be convex, so either one rules out a single zone.
            if (node.kind == Kind::kOr && l && r) decision.convex = false;
        } else if (node.kind == Kind::kDeadlock || node.kind == Kind::kNotDeadlock) {
            decision.convex = false;
        }
    }
    // Example: with p false and q true, (x < 3 || p) && q leaves only x < 3 needed, a convex
    // decision with that one atom.
    if (decision.convex)
        for (std::size_t i = 0; i < n; ++i)
            if (decision.needed[i] && nodes[i].kind == Kind::kClock) decision.atoms.push_back(nodes[i].atom);
    return root;
}

bool FormulaTree::cut(GlobalState* state, const Decision& decision) const {
    for (AbstractTCTLExpression* atom : decision.atoms) {
        try {
            // The returned truth value is not used; what counts is the state's zone after the
            // call, which is closed and tested for emptiness before the next atom.
            atom->evaluate(state);
        } catch (const CannotEvaluateExpression& e) {
            if (warn) warn(e);
            // An atom that cannot be evaluated ends the cut with false, just as an empty zone
            // does.
            return false;
        }
        if (!state->closeNonEmpty()) return false;
    }
    return true;
}

cdd FormulaTree::setIn(GlobalState* u, Decision& decision, Allocator& allocator) const {
    const std::size_t n = nodes.size();
    std::vector<cdd>& sets = decision.sets;
    sets.clear();
    const cdd whole = u->getZone()->asCDD();
    cdd deadlocked;
    bool deadlockKnown = false;
    GlobalState* c = u->copyInto(allocator.allocate());
    try {
        for (std::size_t i = 0; i < n; ++i) {
            if (!decision.needed[i]) continue;
            const Node& node = nodes[i];
            switch (node.kind) {
                case Kind::kClock: {
                    // Each clock atom starts from a fresh copy of u's zone, so atoms do not narrow
                    // one another.
                    c->getZone()->assign(*u->getZone());
                    bool holds = false;
                    try {
                        holds = node.atom->evaluate(c) && c->closeNonEmpty();
                    } catch (const CannotEvaluateExpression& e) {
                        if (warn) warn(e);
                    }
                    sets.push_back(holds ? c->getZone()->asCDD() : cdd(cdd_false));
                    break;
                }
                case Kind::kDeadlock:
                case Kind::kNotDeadlock:
                    if (!deadlockKnown) {
                        // The deadlocked part is computed at most once per call and shared by
                        // every deadlock atom.
                        deadlocked = helper->computeDeadlock(u);
                        deadlockKnown = true;
                    }
                    sets.push_back(node.kind == Kind::kDeadlock ? deadlocked : diagramMinus(whole, deadlocked));
                    break;
                case Kind::kAnd:
                case Kind::kOr:
                    // Each needed operand left one set on the stack, the right one on top; an
                    // operand that is not needed left none, and the other's set stands.
                    if (decision.needed[node.left] && decision.needed[node.right]) {
                        // For x < 3 || y > 2, the walk pushes the set of x < 3, then that of y >
                        // 2, and the disjunction leaves their union.
                        const cdd right = sets.back();
                        sets.pop_back();
                        cdd& left = sets.back();
                        left = node.kind == Kind::kAnd ? diagramReduce(diagramAnd(left, right))
                                                       : diagramReduce(diagramOr(left, right));
                    }
                    break;
                case Kind::kDiscrete: throw Bug("Decided atom left open");
            }
        }
    } catch (...) {
        allocator.deallocate(c);
        sets.clear();
        throw;
    }
    allocator.deallocate(c);
    // Every needed operator has at least one needed operand, so the walk leaves exactly one set,
    // the root's.
    if (sets.size() != 1) throw Bug("Formula set without its root");
    cdd result = sets.back();
    sets.clear();
    return result;
}
