#ifndef OSTREL_SERVER_HANDLERS_H
#define OSTREL_SERVER_HANDLERS_H

// Command handlers: each reads the rest of its request from the session's input, writes
// its reply to the session's output, and catches nothing.
void handleNewXMLSystem2();
void handleSyntaxCheck();
void handleGetInitialState();
void handleGetTransitions();
void handleModelCheck();
void handleSetOptions();
void handleStartState();
void handleVersion();
void handleGetSuccessor();

#endif
