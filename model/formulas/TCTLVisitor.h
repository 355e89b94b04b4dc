/*
 * Visitor over the formula classes. Each visit does nothing by default, so a subclass overrides
 * only the nodes it cares about.
 */
#ifndef OSTREL_MODEL_FORMULAS_TCTL_VISITOR_H
#define OSTREL_MODEL_FORMULAS_TCTL_VISITOR_H

// Forward declarations suffice, because the visits only take pointers.
class CDDDeadlockExpr;
class NotDeadlockExpr;
class ClockExpr;
class AndExpr;
class OrExpr;
class TCTLExpressionAdaptor;

// Walks over clock formulas; every operation does nothing by default.
class TCTLVisitor {
public:
    virtual ~TCTLVisitor() = default;
    virtual void visitCDDDeadlockExpr(CDDDeadlockExpr*) {}
    virtual void visitNotDeadlockExpr(NotDeadlockExpr*) {}
    virtual void visitClockExpr(ClockExpr*) {}
    virtual void visitAndExpr(AndExpr*) {}
    virtual void visitOrExpr(OrExpr*) {}
    virtual void visitTCTLExpressionAdaptor(TCTLExpressionAdaptor*) {}
};

#endif
