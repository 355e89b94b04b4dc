#ifndef OSTREL_SERVER_FRAMED_TEXT_H
#define OSTREL_SERVER_FRAMED_TEXT_H

#include <string>

// Client text can reach a reply line (an unknown command's name, a parser message, a name
// from the model document): keep it from breaking the framing. Carriage returns stay,
// since clients see them in unknown command names, and so do tabs; every other control
// character (a newline above all) becomes '?', and a line "." would end the block early,
// so it gets a trailing blank.
std::string framedText(const std::string& text);

#endif
