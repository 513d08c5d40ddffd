#pragma once
// What the loader keeps of a program it ran to its end: how it ended and the line that says
// why it failed.

#include <QByteArray>
#include <QByteArrayView>
#include <utility>

namespace loader {

// Follows a program's output piece by piece (a line may be split between pieces) and keeps
// its last line that holds more than blanks, up to the closing line: the converter prints its
// report ("F created", "From", "Size") after a faulty record too, and the reason stands
// before it.
class LastOutputLine {
public:
    // `closingLine`: where the report begins, blanks around it aside; none when empty.
    explicit LastOutputLine(QByteArray closingLine = {}) : closingLine_(std::move(closingLine)) {}

    void add(QByteArrayView output);
    // That line without the blanks around it (a CR before the LF included); empty when the
    // program printed nothing else.
    QByteArray text() const;

private:
    void finishLine();

    QByteArray closingLine_;
    bool closed_ = false;  // the closing line has come: nothing after it counts
    QByteArray current_;   // the line still being printed
    QByteArray lastDone_;  // the last finished line with more than blanks
};

struct ProgramEnd {
    bool normalExit = false; // false when a signal ended it
    int exitCode = 0;
    QByteArray lastLine;
    bool succeeded() const { return normalExit && exitCode == 0; }
};

} // namespace loader
