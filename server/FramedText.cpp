/*
 * Copies the text, turning control bytes and DEL into '?' and padding a lone ".".
 */
#include "server/FramedText.h"

std::string framedText(const std::string& text) {
    std::string line(text);
    for (char& c : line)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\r' && c != '\t') || c == 0x7f) c = '?';
    if (line == ".") line = ". ";
    return line;
}
