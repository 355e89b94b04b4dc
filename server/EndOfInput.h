#ifndef OSTREL_SERVER_END_OF_INPUT_H
#define OSTREL_SERVER_END_OF_INPUT_H

// Thrown when standard input ends in the middle of a request. Deliberately not a
// std::exception: the main loop catches it first and ends the process with status 0.
struct EndOfInput {};

#endif
