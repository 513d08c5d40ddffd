#pragma once
// The open and close strings of the XModem dialog with their escapes: "#" followed by decimal
// digits, up to the next blank, CR or LF (which is copied), puts in the character whose code
// is the low 8 bits of the number. The digits are not checked, a character of code 0 ends the
// result, and the result holds at most 100 characters: a longer one is cut there.

#include <QByteArray>

QByteArray expandSpecialChars(const QByteArray &text);
