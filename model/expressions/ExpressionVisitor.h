/*
 * Double dispatch for expression trees: each node's accept calls the matching visit method with
 * itself. Every method here is an empty default, so a visitor overrides only the node classes it
 * needs. The forward declarations let this header name every node type without including their
 * headers. Traversal order is decided by the nodes, not the visitor. CommaExpression, IfExpression
 * and Difference pass the visitor to their operands before reporting themselves. Nodes such as
 * BitExpression, Dereference and the assignments report only themselves, so a visitor that must
 * reach their operands has to follow their getters.
 */
#ifndef OSTREL_MODEL_EXPRESSIONS_EXPRESSION_VISITOR_H
#define OSTREL_MODEL_EXPRESSIONS_EXPRESSION_VISITOR_H

class AndExpression;
class ClockAssign;
class CommaExpression;
class Constant;
class Difference;
class Divide;
class IfExpression;
class IntegerAssign;
class IntegerGuard;
class MaxExpression;
class MinExpression;
class Product;
class Range;
class StateExpression;
class Sum;
class NotExpression;
class OrExpression;
class Modulus;
class BitExpression;
class AssignmentExpression;
class AssignmentOpExpression;
class AssignmentReferenceExpression;
class AssignmentConstantExpression;
class Dereference;
class ConstantDereference;
class PostDecrement;
class PreDecrement;
class PostIncrement;
class PreIncrement;

// Walks over expression trees: one operation per node class, doing nothing by default.
class ExpressionVisitor {
public:
    // The destructor is virtual so that a visitor can be destroyed through a base pointer.
    virtual ~ExpressionVisitor() = default;
    virtual void visitAndExpression(AndExpression*) {}
    virtual void visitClockAssign(ClockAssign*) {}
    virtual void visitCommaExpression(CommaExpression*) {}
    virtual void visitConstant(Constant*) {}
    virtual void visitDifference(Difference*) {}
    virtual void visitDivide(Divide*) {}
    virtual void visitIfExpression(IfExpression*) {}
    virtual void visitIntegerAssign(IntegerAssign*) {}
    virtual void visitIntegerGuard(IntegerGuard*) {}
    virtual void visitMaxExpression(MaxExpression*) {}
    virtual void visitMinExpression(MinExpression*) {}
    virtual void visitProduct(Product*) {}
    virtual void visitRange(Range*) {}
    virtual void visitStateExpression(StateExpression*) {}
    virtual void visitSum(Sum*) {}
    virtual void visitNotExpression(NotExpression*) {}
    virtual void visitOrExpression(OrExpression*) {}
    virtual void visitModulus(Modulus*) {}
    virtual void visitBitExpression(BitExpression*) {}
    virtual void visitAssignmentExpression(AssignmentExpression*) {}
    virtual void visitAssignmentOpExpression(AssignmentOpExpression*) {}
    virtual void visitAssignmentReferenceExpression(AssignmentReferenceExpression*) {}
    virtual void visitAssignmentConstantExpression(AssignmentConstantExpression*) {}
    virtual void visitDereference(Dereference*) {}
    virtual void visitConstantDereference(ConstantDereference*) {}
    virtual void visitPostDecrement(PostDecrement*) {}
    virtual void visitPreDecrement(PreDecrement*) {}
    virtual void visitPostIncrement(PostIncrement*) {}
    virtual void visitPreIncrement(PreIncrement*) {}
};

#endif
