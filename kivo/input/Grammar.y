/* LALR(1) grammar of the declaration language (new and old syntax) and of queries.
 * One grammar serves every part of a model document: the entry point hands the parser
 * a start token that selects the part, before the first scanned token. */

%define api.prefix {kivo_}
%define parse.error custom
%locations
%define api.location.type {KIVO::position_t}

%code requires {
#include "kivo/semantics/Position.h"

#include <cstdint>
}

%code {
#include "kivo/input/Parser.h"
#include "kivo/input/Scanner.h"
#include "kivo/semantics/ErrorHandler.h"
#include "kivo/semantics/ParserBuilder.h"
#include "kivo/semantics/TypeException.h"

#include <cstring>
#include <string>

namespace
{
    using KIVO::position_t;

    KIVO::ParserBuilder* builder = nullptr;
    KIVO::ErrorHandler* errors = nullptr;
    int pendingStartToken = 0;
    int32_t resultCounter = 0;
    position_t lastErrorLocation = {0, 0, 0, 0};
    // Source of the last complete edge: an edge written as "-> target" after a comma
    // starts there.
    char lastSource[64] = "";

    // The symbol on top of the stack as of the last token read or reduction. No
    // symbol is shifted between that moment and the detection of a syntax error, so
    // it is the top when an error is found; the error token's span ends there.
    position_t topLocation = {1, 1, 1, 1};

    position_t errorTokenLocation(const position_t& lowestRemoved, bool discarded);

    int nextToken(const position_t& top);

    position_t span(const position_t& from, const position_t& to)
    {
        return position_t{from.first_line, from.first_column, to.last_line, to.last_column};
    }

    bool isEmpty(const position_t& location)
    {
        return location.first_line == location.last_line &&
               location.first_column == location.last_column;
    }

    void copyName(char* target, const char* source)
    {
        std::strncpy(target, source, 63);
        target[63] = '\0';
    }

    // Every callback runs at the span of its construct, and a TypeException it throws
    // becomes an error there; the parse goes on as if the callback had completed.
    template <class Callback>
    void invoke(const position_t& at, Callback&& callback)
    {
        errors->setCurrentPosition(at);
        builder->setPosition(at);
        try {
            callback();
        } catch (const KIVO::TypeException& exception) {
            errors->handleError("%s", exception.what());
        }
    }

    // The message of an error production goes where the syntax error was reported.
    void report(const char* message)
    {
        errors->setCurrentPosition(lastErrorLocation);
        errors->handleError("%s", message);
    }
}

#define CALL(at, ...) invoke((at), [&]() { builder->__VA_ARGS__; })

// Tokens come through nextToken: the start token first, and the top of the stack is
// noted for the error token's span.
#undef yylex
#define yylex() nextToken(*yylsp)

// The stacks hold 200 entries and never grow.
#define YYINITDEPTH 200
#define YYMAXDEPTH 200
#define yyoverflow(...)                        \
    do {                                       \
        kivo_error("parser stack overflow");   \
        YYABORT;                               \
    } while (0)

// Reductions span their symbols (an empty one sits at the end of the symbol before
// it). The error token runs from the lowest symbol that recovery removed to the
// symbol on top when the error was found, or to the last token discarded.
#define YYLLOC_DEFAULT(Current, Rhs, N)                                         \
    do {                                                                        \
        if ((Rhs) == yyerror_range) {                                           \
            (Current) = errorTokenLocation((Rhs)[1], yychar == KIVO_EMPTY);     \
        } else if (N) {                                                         \
            (Current).first_line = YYRHSLOC(Rhs, 1).first_line;                 \
            (Current).first_column = YYRHSLOC(Rhs, 1).first_column;             \
            (Current).last_line = YYRHSLOC(Rhs, N).last_line;                   \
            (Current).last_column = YYRHSLOC(Rhs, N).last_column;               \
        } else {                                                                \
            (Current).first_line = (Current).last_line = YYRHSLOC(Rhs, 0).last_line;       \
            (Current).first_column = (Current).last_column = YYRHSLOC(Rhs, 0).last_column; \
        }                                                                       \
        topLocation = (Current);                                                \
    } while (0)
}

%union {
    char string[64];
    int32_t number;
    bool flag;
}

/* The order of the tokens is the order in which expected tokens are listed. */
%token T_ASSIGNMENT T_ASSPLUS T_ASSMINUS T_ASSMULT T_ASSDIV T_ASSMOD T_ASSOR T_ASSAND
%token T_ASSXOR T_ASSLSHIFT T_ASSRSHIFT
%token T_EXCLAM T_INCREMENT T_DECREMENT T_PLUS T_MINUS T_MULT T_DIV T_MIN T_MAX T_MOD
%token T_OR T_XOR T_LSHIFT T_RSHIFT T_BOOL_AND T_BOOL_OR T_KW_AND T_KW_OR T_KW_IMPLY
%token T_KW_NOT T_LT T_LEQ T_EQ T_NEQ T_GEQ T_GT
%token T_FOR T_WHILE T_DO T_BREAK T_CONTINUE T_SWITCH T_IF T_ELSE T_CASE T_DEFAULT T_RETURN
%token T_CHAN_PRIORITY T_PROC_PRIORITY T_TYPEDEF T_STRUCT T_CONST T_OLDCONST T_URGENT
%token T_BROADCAST T_TRUE T_FALSE T_META T_SYSTEM T_PROCESS T_STATE T_COMMIT T_INIT T_TRANS
%token T_ARROW T_GUARD T_SYNC T_ASSIGN T_BEFORE T_AFTER T_PROGRESS T_DEADLOCK
%token T_EF T_EG T_AF T_AG T_LEADSTO T_QUIT T_ERROR
%token <string> T_ID T_TYPENAME
%token <number> T_NAT
/* Start tokens: never scanned, handed out once before the first scanned token. */
%token T_NEW T_NEW_DECLARATION T_NEW_LOCAL_DECL T_NEW_INST T_NEW_SYSTEM T_NEW_PARAMETERS
%token T_NEW_INVARIANT T_NEW_GUARD T_NEW_SYNC T_NEW_ASSIGN
%token T_OLD T_OLD_DECLARATION T_OLD_LOCAL_DECL T_OLD_INST T_OLD_PARAMETERS
%token T_OLD_INVARIANT T_OLD_GUARD T_OLD_ASSIGN T_PROPERTY T_EXPRESSION
/* UOPERATOR only gives the prefix operators their precedence; it is never scanned. */
%token '?' ':' '&' UOPERATOR '(' ')' '[' ']' '.' '\'' ';' ',' '{' '}' '\n'

/* From the loosest to the tightest binding. */
%left T_KW_IMPLY T_KW_OR
%left T_KW_AND
%precedence T_KW_NOT
%right T_ASSIGNMENT T_ASSPLUS T_ASSMINUS T_ASSMULT T_ASSDIV T_ASSMOD T_ASSOR T_ASSAND T_ASSXOR T_ASSLSHIFT T_ASSRSHIFT
%right '?' ':'
%left T_BOOL_OR
%left T_BOOL_AND
%left T_OR
%left T_XOR
%left '&'
%left T_EQ T_NEQ
%left T_LT T_LEQ T_GEQ T_GT
%left T_MIN T_MAX
%left T_LSHIFT T_RSHIFT
%left T_MINUS T_PLUS
%left T_MULT T_DIV T_MOD
%precedence UOPERATOR
%precedence T_INCREMENT T_DECREMENT '[' '.' '\''

%type <string> Id Callee
%type <number> ParameterList OptionalParameterList OldProcParams OldProcParamList
%type <number> OldProcParam OldProcConstParam ArgList FieldInitList TypeIdList
%type <number> FieldDeclIdList OldConstDeclIdList FieldDecl FieldDeclList ArrayDecl Range
%type <number> TypePrefix AssignOp UnaryOp Quantifier
%type <flag> VarInit

/* The one conflict: an else binds to the nearest if (shift wins). */
%expect 1
%start Ostrel

%%

Ostrel:
      T_NEW XTA                         { CALL(@$, documentEnd()); }
    | T_OLD OldXTA                      { CALL(@$, documentEnd()); }
    | T_NEW_DECLARATION Declaration
    | T_OLD_DECLARATION OldDeclaration
    | T_NEW_LOCAL_DECL LocalDeclaration
    | T_OLD_LOCAL_DECL OldVarDeclList
    | T_NEW_INST Inst
    | T_OLD_INST Inst
    | T_NEW_SYSTEM System
    | T_NEW_SYSTEM error                { report("'system' expected"); }
    | T_NEW_PARAMETERS ParameterList    { resultCounter = $2; }
    | T_OLD_PARAMETERS OldProcParamList { resultCounter = $2; }
    | T_NEW_INVARIANT Expression
    | T_OLD_INVARIANT OldInvariant
    | T_NEW_GUARD Expression            { CALL(@2, transitionGuard()); }
    | T_OLD_GUARD OldGuardList          { CALL(@2, transitionGuard()); }
    | T_NEW_SYNC SyncExpr
    | T_NEW_ASSIGN ExprList             { CALL(@2, transitionAssign()); }
    | T_OLD_ASSIGN ExprList             { CALL(@2, transitionAssign()); }
    | T_EXPRESSION Expression
    | T_PROPERTY PropertyList
    ;

/* Whole files, instantiation and system line */

XTA:
      Declaration Inst System
    ;

OldXTA:
      OldDeclaration Inst System
    ;

Inst:
      %empty
    | Inst T_ID T_ASSIGNMENT T_ID '('
          { CALL(span(@2, @4), instanceBegin($2, $4)); }
      ArgList ')' ';'
          { CALL(span(@2, @9), instanceEnd($2, $4, $7)); }
    | Inst T_ID T_ASSIGNMENT T_ID '(' error ')' ';'
          { report("argument expression list expected"); }
    | Inst T_ID T_ASSIGNMENT T_ID '(' error ';'
          { report("')' expected"); }
    | Inst T_ID T_ASSIGNMENT T_ID error ';'
          { report("'(' expected"); }
    | Inst T_ID error ';'
          { report("'=' expected"); }
    ;

System:
      ChanPriorityDecl ProcPriorityDecl SysDecl Progress
    ;

ChanPriorityDecl:
      %empty
    | T_CHAN_PRIORITY PriorityOrder ';'
    ;

ProcPriorityDecl:
      %empty
    | T_PROC_PRIORITY PriorityOrder ';'
    ;

PriorityOrder:
      T_ID                              { CALL(@$, priorityFirst($1)); }
    | PriorityOrder T_EQ T_ID           { CALL(@3, priorityEqual($3)); }
    | PriorityOrder T_LT T_ID           { CALL(@3, priorityLess($3)); }
    | PriorityOrder T_EQ error
    | PriorityOrder T_LT error
    ;

SysDecl:
      T_SYSTEM ProcessList ';'
    | T_SYSTEM ProcessList error ';'    { report("';' expected"); }
    | T_SYSTEM error ';'                { report("process identifiers expected"); }
    ;

ProcessList:
      T_ID                              { CALL(@$, systemProcess($1)); }
    | ProcessList ',' T_ID              { CALL(@3, systemProcess($3)); }
    | ProcessList ',' error             { report("one more process identifier expected"); }
    ;

Progress:
      %empty
    | T_PROGRESS '{' ProgressMeasureList '}'
    ;

ProgressMeasureList:
      %empty
    | ProgressMeasureList Expression ':' Expression ';'
          { CALL(span(@2, @4), progressDecl(true)); }
    | ProgressMeasureList Expression ';'
          { CALL(@2, progressDecl(false)); }
    ;

/* Declarations of the new syntax */

Declaration:
      %empty
    | Declaration FunctionDecl
    | Declaration VariableDecl
    | Declaration TypeDecl
    | Declaration ProcDecl
    | Declaration BeforeUpdateDecl
    | Declaration AfterUpdateDecl
    | error ';'
    ;

/* The declarations of one template: those of a process body, recovering from errors at
   the next ';' like the global ones. Processes and update hooks belong to the system. */
LocalDeclaration:
      %empty
    | LocalDeclaration FunctionDecl
    | LocalDeclaration VariableDecl
    | LocalDeclaration TypeDecl
    | error ';'
    ;

BeforeUpdateDecl:
      T_BEFORE '{' ExprList '}'         { CALL(@3, beforeUpdateDecl()); }
    ;

AfterUpdateDecl:
      T_AFTER '{' ExprList '}'          { CALL(@3, afterUpdateDecl()); }
    ;

FunctionDecl:
      Type Id OptionalParameterList '{'
          { CALL(span(@2, @3), functionBegin($2, $3)); }
      BlockLocalDeclList StatementList '}'
          { CALL(@$, functionEnd()); }
    ;

OptionalParameterList:
      '(' ')'                           { $$ = 0; }
    | '(' ParameterList ')'             { $$ = $2; }
    | '(' error ')'                     { $$ = 0; }
    ;

ParameterList:
      Parameter                         { $$ = 1; }
    | ParameterList ',' Parameter       { $$ = $1 + 1; }
    ;

Parameter:
      Type '&' T_ID ArrayDecl
          {
              CALL(@$, parameterDecl($3, true, $4));
              CALL(@$, parameterDeclEnd());
          }
    | Type T_ID ArrayDecl
          {
              CALL(@$, parameterDecl($2, false, $3));
              CALL(@$, parameterDeclEnd());
          }
    | Type error                        { report("parameter identifier expected"); }
    ;

VariableDecl:
      Type DeclIdList ';'               { CALL(@$, variableDeclEnd()); }
    ;

DeclIdList:
      DeclId
    | DeclIdList ',' DeclId
    ;

DeclId:
      Id ArrayDecl VarInit              { CALL(@$, variableDecl($1, $2, $3)); }
    ;

VarInit:
      %empty                            { $$ = false; }
    | T_ASSIGNMENT Initializer          { $$ = true; }
    ;

Initializer:
      Expression
    | '{' FieldInitList '}'             { CALL(@$, initialiserList($2)); }
    ;

FieldInitList:
      FieldInit                         { $$ = 1; }
    | FieldInitList ',' FieldInit       { $$ = $1 + 1; }
    ;

FieldInit:
      Id ':' Initializer                { CALL(@$, fieldInitialiser($1)); }
    | Initializer                       { CALL(@$, fieldInitialiser("")); }
    ;

ArrayDecl:
      %empty                            { $$ = 0; }
    | ArrayDecl '[' Expression ']'      { $$ = $1 + 1; }
    | ArrayDecl '[' error ']'
          {
              CALL(@3, pushNat(1));
              report("constant expression expected");
              $$ = $1 + 1;
          }
    ;

TypeDecl:
      T_TYPEDEF Type TypeIdList ';'     { CALL(@$, typedefDeclEnd()); }
    | T_TYPEDEF error ';'               { CALL(@$, typedefDeclEnd()); }
    ;

TypeIdList:
      TypeId                            { $$ = 1; }
    | TypeIdList ',' TypeId             { $$ = $1 + 1; }
    | TypeIdList ',' error              { report("one more type identifier expected"); $$ = $1; }
    ;

TypeId:
      Id ArrayDecl                      { CALL(@$, typedefDecl($1, $2)); }
    ;

Type:
      TypePrefix T_TYPENAME Range
          {
              position_t at = span(isEmpty(@1) ? @2 : @1, isEmpty(@3) ? @2 : @3);
              CALL(at, namedType($1, $2, $3));
          }
    | TypePrefix T_STRUCT '{' FieldDeclList '}'
          { CALL(span(@2, @5), structType($1, $4)); }
    | TypePrefix T_STRUCT '{' error '}'
          {
              report("member declarations expected");
              CALL(span(@2, @5), structType($1, 0));
          }
    ;

Id:
      T_ID                              { copyName($$, $1); }
    | T_TYPENAME                        { copyName($$, $1); }
    ;

FieldDeclList:
      FieldDecl                         { $$ = $1; }
    | FieldDeclList FieldDecl           { $$ = $1 + $2; }
    | FieldDeclList error               { report("member declarations expected"); $$ = $1; }
    ;

FieldDecl:
      Type FieldDeclIdList ';'          { $$ = $2; CALL(@$, structFieldEnd()); }
    | Type FieldDeclIdList error ';'
          {
              report("';' expected");
              $$ = $2;
              CALL(@$, structFieldEnd());
          }
    | Type error ';'                    { report("member identifier expected"); $$ = 0; }
    | error ';'                         { report("member type identifier expected"); $$ = 0; }
    ;

FieldDeclIdList:
      FieldDeclId                       { $$ = 1; }
    | FieldDeclIdList ',' FieldDeclId   { $$ = $1 + 1; }
    ;

FieldDeclId:
      Id ArrayDecl                      { CALL(@$, structField($1, $2)); }
    ;

TypePrefix:
      %empty                            { $$ = 0; }
    | T_URGENT                          { $$ = 2; }
    | T_BROADCAST                       { $$ = 4; }
    | T_URGENT T_BROADCAST              { $$ = 6; }
    | T_CONST                           { $$ = 1; }
    | T_META                            { $$ = 8; }
    ;

Range:
      %empty                            { $$ = 0; }
    | '[' Expression ']'                { $$ = 1; }
    | '[' Expression ',' Expression ']' { $$ = 2; }
    | '[' error ']'                     { $$ = 0; }
    ;

/* Processes of the new syntax */

ProcDecl:
      T_PROCESS Id OptionalParameterList '{'
          { CALL(span(@1, @4), templateBegin($2, $3)); }
      ProcBody '}'
          { CALL(@$, templateEnd()); }
    | T_PROCESS Id '{'
          {
              report("'(' expected");
              CALL(span(@1, @3), templateBegin($2, 0));
          }
      ProcBody '}'
          { CALL(@$, templateEnd()); }
    ;

ProcBody:
      ProcLocalDeclList States LocFlags Init Transitions
    ;

ProcLocalDeclList:
      %empty
    | ProcLocalDeclList FunctionDecl
    | ProcLocalDeclList VariableDecl
    | ProcLocalDeclList TypeDecl
    ;

States:
      T_STATE StateDeclList ';'
    | T_STATE StateDeclList error ';'   { report("';' expected"); }
    | T_STATE error ';'                 { report("state declaration expected"); }
    | error ';'
    ;

StateDeclList:
      StateDecl
    | StateDeclList ',' StateDecl
    | StateDeclList ',' error           { report("one more state declaration expected"); }
    ;

StateDecl:
      T_ID                              { CALL(@$, locationDecl($1, false)); }
    | T_ID '{' Expression '}'           { CALL(@$, locationDecl($1, true)); }
    | T_ID '{' error '}'
          {
              report("invariant expression expected");
              CALL(@$, locationDecl($1, false));
          }
    ;

Init:
      T_INIT T_ID ';'                   { CALL(@$, initialLocation($2)); }
    | error ';'
    ;

Transitions:
      %empty
    | T_TRANS TransitionList ';'
    | T_TRANS error ';'                 { report("';' expected"); }
    ;

TransitionList:
      Transition
    | TransitionList ',' TransitionOpt
    | TransitionList ',' error          { report("one more edge declaration expected"); }
    ;

Transition:
      T_ID T_ARROW T_ID '{' Guard Sync Assign '}'
          {
              copyName(lastSource, $1);
              CALL(@$, transitionDecl($1, $3));
          }
    | T_ID T_ARROW T_ID '{' Guard Sync Assign error ';'
          {
              report("'}' expected");
              copyName(lastSource, $1);
              CALL(@$, transitionDecl($1, $3));
          }
    | T_ID T_ARROW T_ID error '}'       { report("'{' expected"); }
    | T_ID T_ARROW error '}'            { report("state identifier expected"); }
    | T_ID error '}'                    { report("'->' expected"); }
    ;

TransitionOpt:
      T_ARROW T_ID '{' Guard Sync Assign '}'
          { CALL(@$, transitionDecl(lastSource, $2)); }
    | T_ARROW T_ID '{' Guard Sync Assign error '}'
          {
              report("'}' expected");
              CALL(@$, transitionDecl(lastSource, $2));
          }
    | T_ARROW T_ID error '}'            { report("'{' expected"); }
    | T_ARROW error '}'                 { report("state identifier expected"); }
    | Transition
    ;

Guard:
      %empty
    | T_GUARD Expression ';'            { CALL(@2, transitionGuard()); }
    | T_GUARD Expression error ';'
          {
              report("';' expected");
              CALL(span(@2, @3), transitionGuard());
          }
    | T_GUARD error ';'                 { report("guard expression expected"); }
    ;

Sync:
      %empty
    | T_SYNC SyncExpr ';'
    | T_SYNC SyncExpr error ';'         { report("';' expected"); }
    | T_SYNC SyncExpr error             { report("';' expected"); }
    | T_SYNC error ';'                  { report("synchronization expression expected"); }
    ;

SyncExpr:
      Expression T_EXCLAM               { CALL(@$, transitionSync(1)); }
    | Expression error T_EXCLAM
          {
              report("'!' expected");
              CALL(span(@1, @2), transitionSync(1));
          }
    | Expression '?'                    { CALL(@$, transitionSync(0)); }
    | Expression error '?'
          {
              report("'?' expected");
              CALL(span(@1, @2), transitionSync(0));
          }
    | Expression error
          {
              report("'!' or '?' expected");
              CALL(@$, transitionSync(0));
          }
    ;

Assign:
      %empty
    | T_ASSIGN ExprList ';'             { CALL(@2, transitionAssign()); }
    | T_ASSIGN error ';'                { report("assignment expression expected"); }
    ;

LocFlags:
      %empty
    | Commit
    | Urgent
    | Commit Urgent
    ;

Commit:
      T_COMMIT CStateList ';'
    | T_COMMIT CStateList error ';'     { report("';' expected"); }
    | T_COMMIT CStateList error         { report("';' expected"); }
    | T_COMMIT error ';'                { report("state identifier expected"); }
    | T_COMMIT error                    { report("state identifier expected"); }
    ;

Urgent:
      T_URGENT UStateList ';'
    | T_URGENT UStateList error ';'     { report("';' expected"); }
    | T_URGENT UStateList error         { report("';' expected"); }
    | T_URGENT error ';'                { report("state identifier expected"); }
    | T_URGENT error                    { report("state identifier expected"); }
    ;

CStateList:
      T_ID                              { CALL(@$, committedLocation($1)); }
    | CStateList ',' T_ID               { CALL(@$, committedLocation($3)); }
    | CStateList ',' error              { report("one more state identifier expected"); }
    ;

UStateList:
      T_ID                              { CALL(@$, urgentLocation($1)); }
    | UStateList ',' T_ID               { CALL(@$, urgentLocation($3)); }
    | UStateList ',' error              { report("one more state identifier expected"); }
    ;

/* Statements (function bodies; new syntax only) */

Block:
      '{'                               { CALL(@1, blockBegin()); }
      BlockLocalDeclList StatementList '}'
                                        { CALL(@$, blockEnd()); }
    ;

BlockLocalDeclList:
      %empty
    | BlockLocalDeclList VariableDecl
    | BlockLocalDeclList TypeDecl
    ;

StatementList:
      %empty
    | StatementList Statement
    | StatementList error ';'
    ;

Statement:
      Block
    | ';'                               { CALL(@$, emptyStatement()); }
    | Expression ';'                    { CALL(@$, expressionStatement()); }
    | T_FOR '(' ExprList ';' ExprList ';' ExprList ')'
          { CALL(span(@1, @8), forBegin()); }
      Statement
          { CALL(@$, forEnd()); }
    | T_FOR '(' Id ':' Type ')'
          { CALL(span(@1, @6), iterationBegin($3)); }
      Statement
          { CALL(@$, iterationEnd($3)); }
    | T_FOR '(' error ')' Statement
    | T_WHILE '('
          { CALL(span(@1, @2), whileBegin()); }
      ExprList ')' Statement
          { CALL(@$, whileEnd()); }
    | T_WHILE '(' error ')' Statement
    | T_DO
          { CALL(@1, doWhileBegin()); }
      Statement T_WHILE '(' ExprList ')' ';'
          { CALL(@$, doWhileEnd()); }
    | T_IF '('
          { CALL(span(@1, @2), ifBegin()); }
      ExprList ')' Statement ElsePart
    | T_BREAK ';'                       { CALL(@$, breakStatement()); }
    | T_CONTINUE ';'                    { CALL(@$, continueStatement()); }
    | T_SWITCH '(' ExprList ')'
          { CALL(span(@1, @4), switchBegin()); }
      '{' SwitchCaseList '}'
          { CALL(@$, switchEnd()); }
    | T_RETURN Expression ';'           { CALL(@$, returnStatement(true)); }
    | T_RETURN ';'                      { CALL(@$, returnStatement(false)); }
    ;

/* Both forms of the else branch begin with the same callback; one marker keeps the
 * error form reachable. */
ElsePart:
      %empty                            { CALL(@$, ifEnd(false)); }
    | ElseMark Statement                { CALL(@$, ifEnd(true)); }
    | ElseMark error
          {
              report("';' expected");
              CALL(@$, ifEnd(true));
          }
    ;

ElseMark:
      T_ELSE                            { CALL(@1, ifElse()); }
    ;

SwitchCaseList:
      SwitchCase
    | SwitchCaseList SwitchCase
    ;

SwitchCase:
      T_CASE Expression ':'
          { CALL(span(@1, @3), caseBegin()); }
      StatementList
          { CALL(@$, caseEnd()); }
    | T_CASE error ':'
          { CALL(span(@1, @3), caseBegin()); }
      StatementList
          {
              report("expression expected");
              CALL(@$, caseEnd());
          }
    | T_DEFAULT ':'
          { CALL(span(@1, @2), defaultBegin()); }
      StatementList
          { CALL(@$, defaultEnd()); }
    | T_DEFAULT error ':'
          {
              report("':' expected");
              CALL(span(@1, @3), defaultBegin());
          }
      StatementList
          { CALL(@$, defaultEnd()); }
    ;

/* Expressions */

ExprList:
      Expression
    | ExprList ',' Expression           { CALL(@$, pushComma()); }
    ;

/* A call and its error form share the callee callback, made as soon as the opening
 * parenthesis is read. */
Callee:
      T_ID '('
          {
              CALL(span(@1, @2), pushCallee($1));
              copyName($$, $1);
          }
    ;

Expression:
      T_FALSE                           { CALL(@$, pushFalse()); }
    | T_TRUE                            { CALL(@$, pushTrue()); }
    | T_NAT                             { CALL(@$, pushNat($1)); }
    | T_ID                              { CALL(@$, pushIdentifier($1)); }
    | Callee ArgList ')'                { CALL(@$, pushCall($2)); }
    | Callee error ')'
          {
              report("argument expression list expected");
              CALL(@$, pushCall(0));
          }
    | Expression '[' Expression ']'     { CALL(@$, pushArrayIndex()); }
    | Expression '[' error ']'
          {
              // The index becomes false, so the indexed expression still leaves one
              // entry on the builder's stack.
              report("expression expected");
              CALL(@3, pushFalse());
              CALL(@$, pushArrayIndex());
          }
    | '(' Expression ')'
    | '(' error ')'
          {
              report("expression expected");
              CALL(@$, pushFalse());
          }
    | Expression T_INCREMENT            { CALL(@$, pushPostIncrement()); }
    | T_INCREMENT Expression %prec UOPERATOR
                                        { CALL(@$, pushPreIncrement()); }
    | Expression T_DECREMENT            { CALL(@$, pushPostDecrement()); }
    | T_DECREMENT Expression %prec UOPERATOR
                                        { CALL(@$, pushPreDecrement()); }
    | UnaryOp Expression %prec UOPERATOR
                                        { CALL(@$, pushUnary($1)); }
    | Expression T_LT Expression        { CALL(@$, pushBinary(20)); }
    | Expression T_LEQ Expression       { CALL(@$, pushBinary(21)); }
    | Expression T_EQ Expression        { CALL(@$, pushBinary(22)); }
    | Expression T_NEQ Expression       { CALL(@$, pushBinary(23)); }
    | Expression T_GT Expression        { CALL(@$, pushBinary(25)); }
    | Expression T_GEQ Expression       { CALL(@$, pushBinary(24)); }
    | Expression T_PLUS Expression      { CALL(@$, pushBinary(0)); }
    | Expression T_MINUS Expression     { CALL(@$, pushBinary(1)); }
    | Expression T_MULT Expression      { CALL(@$, pushBinary(2)); }
    | Expression T_DIV Expression       { CALL(@$, pushBinary(3)); }
    | Expression T_MOD Expression       { CALL(@$, pushBinary(4)); }
    | Expression '&' Expression         { CALL(@$, pushBinary(5)); }
    | Expression T_OR Expression        { CALL(@$, pushBinary(6)); }
    | Expression T_XOR Expression       { CALL(@$, pushBinary(7)); }
    | Expression T_LSHIFT Expression    { CALL(@$, pushBinary(8)); }
    | Expression T_RSHIFT Expression    { CALL(@$, pushBinary(9)); }
    | Expression T_BOOL_AND Expression  { CALL(@$, pushBinary(10)); }
    | Expression T_BOOL_OR Expression   { CALL(@$, pushBinary(11)); }
    | Expression T_MIN Expression       { CALL(@$, pushBinary(12)); }
    | Expression T_MAX Expression       { CALL(@$, pushBinary(13)); }
    | Expression T_KW_AND Expression    { CALL(@$, pushBinary(10)); }
    | Expression T_KW_OR Expression     { CALL(@$, pushBinary(11)); }
    | Expression T_KW_IMPLY
          { CALL(@1, pushUnary(30)); }
      Expression
          { CALL(@$, pushBinary(11)); }
    | T_KW_NOT Expression               { CALL(@$, pushUnary(30)); }
    | Expression '?' Expression ':' Expression
                                        { CALL(@$, pushInlineIf()); }
    | Expression '.' T_ID               { CALL(@$, pushDot($3)); }
    | Expression '\''                   { CALL(@$, pushUnary(14)); }
    | T_DEADLOCK                        { CALL(@$, pushDeadlock()); }
    | Assignment
    ;

Assignment:
      Expression AssignOp Expression %prec T_ASSIGNMENT
                                        { CALL(@$, pushAssignment($2)); }
    ;

AssignOp:
      T_ASSIGNMENT                      { $$ = 40; }
    | T_ASSPLUS                         { $$ = 41; }
    | T_ASSMINUS                        { $$ = 42; }
    | T_ASSDIV                          { $$ = 43; }
    | T_ASSMOD                          { $$ = 44; }
    | T_ASSMULT                         { $$ = 45; }
    | T_ASSAND                          { $$ = 46; }
    | T_ASSOR                           { $$ = 47; }
    | T_ASSXOR                          { $$ = 48; }
    | T_ASSLSHIFT                       { $$ = 49; }
    | T_ASSRSHIFT                       { $$ = 50; }
    ;

UnaryOp:
      T_MINUS                           { $$ = 1; }
    | T_PLUS                            { $$ = 0; }
    | T_EXCLAM                          { $$ = 30; }
    ;

ArgList:
      %empty                            { $$ = 0; }
    | Expression
          {
              CALL(@$, callArgument(0));
              $$ = 1;
          }
    | ArgList ',' Expression
          {
              CALL(@3, callArgument($1));
              $$ = $1 + 1;
          }
    | ArgList ',' error
          {
              // A placeholder stands for the missing argument, so the call still
              // finds its callee below its arguments.
              report("one more argument expression expected");
              CALL(@3, pushFalse());
              CALL(@$, callArgument($1));
              $$ = $1 + 1;
          }
    ;

/* Declarations and processes of the old syntax */

OldDeclaration:
      %empty
    | OldDeclaration OldVarDecl
    | OldDeclaration OldProcDecl
    ;

OldVarDecl:
      VariableDecl
    | T_OLDCONST
          { CALL(@1, namedType(1, "int", 0)); }
      OldConstDeclIdList ';'
          { CALL(@$, variableDeclEnd()); }
    | T_OLDCONST error ';'
    ;

OldConstDeclIdList:
      OldConstDeclId                        { $$ = 1; }
    | OldConstDeclIdList ',' OldConstDeclId { $$ = $1 + 1; }
    ;

OldConstDeclId:
      T_ID ArrayDecl Initializer        { CALL(@$, variableDecl($1, $2, true)); }
    ;

OldProcDecl:
      T_PROCESS Id OldProcParams '{'
          { CALL(span(@1, @4), templateBegin($2, $3)); }
      OldProcBody '}'
          { CALL(@$, templateEnd()); }
    | T_PROCESS Id OldProcParams error '{'
          {
              report("'{' expected");
              CALL(span(@1, @5), templateBegin($2, $3));
          }
      OldProcBody '}'
          { CALL(@$, templateEnd()); }
    | T_PROCESS Id error '{'
          {
              report("'(' or '{' expected");
              CALL(span(@1, @4), templateBegin($2, 0));
          }
      OldProcBody '}'
          { CALL(@$, templateEnd()); }
    | T_PROCESS error '{'
          {
              report("process identifiers expected");
              CALL(span(@1, @3), templateBegin("_", 0));
          }
      OldProcBody '}'
          { CALL(@$, templateEnd()); }
    | T_PROCESS Id '{'
          { CALL(span(@1, @3), templateBegin($2, 0)); }
      OldProcBody '}'
          { CALL(@$, templateEnd()); }
    ;

OldProcParams:
      '(' ')'                           { $$ = 0; }
    | '(' OldProcParamList ')'          { $$ = $2; }
    | '(' error ')'                     { report("parameters expected"); $$ = 0; }
    ;

OldProcParamList:
      OldProcParam                      { $$ = $1; CALL(@$, parameterDeclEnd()); }
    | OldProcConstParam                 { $$ = $1; CALL(@$, parameterDeclEnd()); }
    | OldProcParamList ';' OldProcParam
          { $$ = $1 + $3; CALL(@$, parameterDeclEnd()); }
    | OldProcParamList ';' OldProcConstParam
          { $$ = $1 + $3; CALL(@$, parameterDeclEnd()); }
    | OldProcParamList ';'
          { report("one more parameter declaration expected"); $$ = $1; }
    ;

OldProcParam:
      Type T_ID ArrayDecl
          {
              CALL(@$, parameterDecl($2, $3 == 0, $3));
              $$ = 1;
          }
    | OldProcParam ',' T_ID ArrayDecl
          {
              CALL(@$, parameterDecl($3, $4 == 0, $4));
              $$ = $1 + 1;
          }
    ;

OldProcConstParam:
      T_OLDCONST T_ID ArrayDecl
          {
              CALL(@1, namedType(1, "int", 0));
              CALL(span(@2, @3), parameterDecl($2, false, $3));
              $$ = 1;
          }
    | OldProcConstParam ',' T_ID ArrayDecl
          {
              CALL(@$, parameterDecl($3, false, $4));
              $$ = $1 + 1;
          }
    ;

OldProcBody:
      OldVarDeclList OldStates LocFlags Init OldTransitions
    ;

OldVarDeclList:
      %empty
    | OldVarDeclList OldVarDecl
    ;

OldStates:
      T_STATE OldStateDeclList ';'
    | error ';'
    ;

OldStateDeclList:
      OldStateDecl
    | OldStateDeclList ',' OldStateDecl
    | OldStateDeclList ',' error        { report("location declaration expected"); }
    ;

OldStateDecl:
      T_ID                              { CALL(@$, locationDecl($1, false)); }
    | T_ID '{' OldInvariant '}'         { CALL(@$, locationDecl($1, true)); }
    ;

OldInvariant:
      Expression
    | Expression error ','              { report("invariant expression expected"); }
    | error
          {
              report("invariant expression expected");
              CALL(@$, pushTrue());
          }
    | OldInvariant ',' Expression       { CALL(@$, pushBinary(10)); }
    ;

OldTransitions:
      %empty
    | T_TRANS OldTransitionList ';'
    | T_TRANS OldTransitionList error ';'   { report("';' expected"); }
    | T_TRANS OldTransitionList error       { report("';' expected"); }
    | T_TRANS error ';'                 { report("edge declaration expected"); }
    | T_TRANS error                     { report("edge declaration expected"); }
    | error                             { report("'trans' expected"); }
    ;

OldTransitionList:
      OldTransition
    | OldTransitionList ',' OldTransitionOpt
    | OldTransitionList ',' error       { report("alternative edge expected"); }
    ;

OldTransition:
      T_ID T_ARROW T_ID '{' OldGuard Sync Assign '}'
          {
              copyName(lastSource, $1);
              CALL(@$, transitionDecl($1, $3));
          }
    | T_ID T_ARROW T_ID '{' OldGuard Sync Assign error '}'
          {
              report("'}' expected");
              copyName(lastSource, $1);
              CALL(@$, transitionDecl($1, $3));
          }
    | T_ID T_ARROW T_ID '{' OldGuard Sync Assign error
          {
              report("'}' expected");
              copyName(lastSource, $1);
              CALL(@$, transitionDecl($1, $3));
          }
    | T_ID T_ARROW T_ID error '{' OldGuard Sync Assign '}'
          {
              report("'{' expected");
              copyName(lastSource, $1);
              CALL(@$, transitionDecl($1, $3));
          }
    | T_ID error T_ARROW T_ID '{' OldGuard Sync Assign '}'
          {
              report("'->' expected");
              copyName(lastSource, $1);
              CALL(@$, transitionDecl($1, $4));
          }
    ;

OldTransitionOpt:
      T_ARROW T_ID '{' OldGuard Sync Assign '}'
          { CALL(@$, transitionDecl(lastSource, $2)); }
    | T_ARROW T_ID '{' OldGuard Sync Assign error
          {
              report("'}' expected");
              CALL(@$, transitionDecl(lastSource, $2));
          }
    | T_ARROW T_ID '{' OldGuard Sync Assign error '}'
          {
              report("'}' expected");
              CALL(@$, transitionDecl(lastSource, $2));
          }
    | T_ARROW T_ID error '{' OldGuard Sync Assign '}'
          {
              report("'{' expected");
              CALL(@$, transitionDecl(lastSource, $2));
          }
    | T_ARROW error T_ID '{' OldGuard Sync Assign '}'
          {
              report("state identifier expected");
              CALL(@$, transitionDecl(lastSource, $3));
          }
    | T_ARROW error '{' OldGuard Sync Assign '}'
          {
              report("state identifier expected");
              CALL(@$, transitionDecl(lastSource, "_"));
          }
    | OldTransition
    ;

OldGuard:
      %empty
    | T_GUARD OldGuardList ';'          { CALL(@2, transitionGuard()); }
    | T_GUARD OldGuardList error ';'
          {
              report("';' expected");
              CALL(@$, transitionGuard());
          }
    | T_GUARD OldGuardList error
          {
              report("';' expected");
              CALL(@$, transitionGuard());
          }
    | T_GUARD error                     { report("guard expression expected"); }
    ;

OldGuardList:
      Expression
    | OldGuardList ',' Expression       { CALL(@$, pushBinary(10)); }
    | OldGuardList ',' error            { report("one more guard expression expected"); }
    ;

/* Queries: one per line */

PropertyList:
      PropertyList2 Property
    ;

PropertyList2:
      %empty
    | PropertyList2 Property '\n'
    ;

Property:
      %empty
    | T_QUIT                            { builder->quitRequest(); }
    | Quantifier Expression             { builder->property($1, @1.first_line); }
    | Expression T_LEADSTO Expression   { builder->property(64, @1.first_line); }
    ;

Quantifier:
      T_EF                              { $$ = 60; }
    | T_EG                              { $$ = 61; }
    | T_AF                              { $$ = 62; }
    | T_AG                              { $$ = 63; }
    ;

%%

namespace
{
    // Token names as messages show them.
    const char* tokenName(yysymbol_kind_t kind)
    {
        switch (kind) {
        case YYSYMBOL_YYEOF:
            return "$end";
        case YYSYMBOL_YYerror:
            return "error";
        case YYSYMBOL_YYUNDEF:
        case YYSYMBOL_YYEMPTY:
            return "$undefined";
        default:
            return yysymbol_name(kind);
        }
    }

    int nextToken(const position_t& top)
    {
        topLocation = top;
        if (pendingStartToken != 0) {
            int token = pendingStartToken;
            pendingStartToken = 0;
            return token;
        }
        return kivo_lex();
    }

    bool samePosition(const position_t& a, const position_t& b)
    {
        return a.first_line == b.first_line && a.first_column == b.first_column &&
               a.last_line == b.last_line && a.last_column == b.last_column;
    }

    position_t errorTokenLocation(const position_t& lowestRemoved, bool discarded)
    {
        position_t end = discarded ? kivo_lloc : topLocation;
        position_t location{};
        // Recovery leaves the lookahead's span in place of a removed symbol when it
        // removed none. Then a fresh error token starts where the symbol below it
        // ends, and one that grows over a discarded token keeps its start.
        if (!samePosition(lowestRemoved, kivo_lloc)) {
            location.first_line = lowestRemoved.first_line;
            location.first_column = lowestRemoved.first_column;
        } else if (discarded) {
            location.first_line = topLocation.first_line;
            location.first_column = topLocation.first_column;
        } else {
            location.first_line = topLocation.last_line;
            location.first_column = topLocation.last_column;
        }
        location.last_line = end.last_line;
        location.last_column = end.last_column;
        return location;
    }
}

// "syntax error, unexpected X", and the expected tokens when fewer than five; plain
// "syntax error" in a state that only reduces by default.
static int yyreport_syntax_error(const yypcontext_t* context)
{
    if (yypact_value_is_default(yypact[+*context->yyssp])) {
        kivo_error("syntax error");
        return 0;
    }
    std::string message = "syntax error, unexpected ";
    message += tokenName(yypcontext_token(context));
    constexpr int listed = 4;
    if (yypcontext_expected_tokens(context, nullptr, 0) <= listed) {
        yysymbol_kind_t expected[listed];
        int count = yypcontext_expected_tokens(context, expected, listed);
        for (int i = 0; i < count; ++i) {
            message += i == 0 ? ", expecting " : " or ";
            message += tokenName(expected[i]);
        }
    }
    kivo_error(message.c_str());
    return 0;
}

void kivo_error(const char* message)
{
    if (errors != nullptr) {
        errors->setCurrentPosition(kivo_lloc);
        errors->handleError("%s", message);
    }
    lastErrorLocation = kivo_lloc;
}

namespace KIVO
{
    namespace
    {
        constexpr int newStartTokens[] = {
            T_NEW, T_NEW_DECLARATION, T_NEW_LOCAL_DECL, T_NEW_INST, T_NEW_SYSTEM, T_NEW_PARAMETERS,
            T_NEW_INVARIANT, T_NEW_GUARD, T_NEW_SYNC, T_NEW_ASSIGN, T_EXPRESSION, T_PROPERTY};
        constexpr int oldStartTokens[] = {
            T_OLD, T_OLD_DECLARATION, T_OLD_LOCAL_DECL, T_OLD_INST, T_NEW_SYSTEM, T_OLD_PARAMETERS,
            T_OLD_INVARIANT, T_OLD_GUARD, T_NEW_SYNC, T_OLD_ASSIGN, T_EXPRESSION, T_PROPERTY};

        // Clears the current builder and error list however the parse ends.
        struct CurrentParse
        {
            ~CurrentParse()
            {
                builder = nullptr;
                errors = nullptr;
            }
        };

        void startParse(ParserBuilder* parseBuilder, ErrorHandler* parseErrors)
        {
            parseBuilder->setErrorHandler(parseErrors);
            builder = parseBuilder;
            errors = parseErrors;
            kivo_lloc = position_t{1, 1, 1, 1};
        }
    }

    void setStartToken(int32_t part, bool newSyntax)
    {
        if (part >= partFile && part <= partProperty) {
            pendingStartToken = newSyntax ? newStartTokens[part] : oldStartTokens[part];
        }
    }

    int32_t runParser(ParserBuilder* parseBuilder, ErrorHandler* parseErrors, bool newSyntax, int32_t part)
    {
        syntaxMask = syntaxModel | (newSyntax ? syntaxNew : syntaxOld);
        setStartToken(part, newSyntax);
        CurrentParse current;
        startParse(parseBuilder, parseErrors);
        resultCounter = 0;
        int failed = kivo_parse();
        return failed != 0 ? -1 : resultCounter;
    }

    int32_t runPropertyParser(ParserBuilder* parseBuilder, ErrorHandler* parseErrors)
    {
        syntaxMask = syntaxProperty;
        pendingStartToken = T_PROPERTY;
        startParse(parseBuilder, parseErrors);
        return kivo_parse() != 0 ? -1 : 0;
    }

    ParserBuilder* parserBuilder()
    {
        return builder;
    }

    ErrorHandler* parserErrorHandler()
    {
        return errors;
    }

    void beginScan(ParserBuilder* scanBuilder, ErrorHandler* scanErrors, int32_t mask)
    {
        syntaxMask = mask;
        builder = scanBuilder;
        errors = scanErrors;
        kivo_lloc = position_t{1, 1, 1, 1};
    }
}
