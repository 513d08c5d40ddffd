#pragma once
// Turning a HEX file into the image the boot loader takes: the converter (`flashimg`) runs as
// a child process with its own arguments, never through a shell, and the caller waits for its
// end with no time-out; its output is passed on as it comes, so a long report never fills the
// pipe.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

#include "program_output.h"

namespace loader {

// The converter beside the program's own executable when there is one there, else the one on
// PATH; the one beside it still when there is neither, so the failure names where it looked.
QString findConverter(const QString &programFolder);

// Starts `program` and waits for its end, handing its standard output to `passOn` piece by
// piece; its standard error goes to the caller's own. `end` gets its last line before
// `closingLine`. False when it could not be started.
bool runAndWait(const QString &program, const QStringList &arguments, const QByteArray &closingLine,
                const std::function<void(const QByteArray &)> &passOn, ProgramEnd &end);

// The program's own standard output, where the converter's report belongs, written as it comes.
void passOnToStandardOutput(const QByteArray &output);

struct HexConversion {
    QString converter;
    QString hexFile;
    QString loadAddress; // as typed
    QString flashSizeK;  // as typed
};

struct ConversionOutcome {
    enum class Kind {
        Image,       // `text` is the image file, not empty
        Refusal,     // `text` is the message for the user: nothing was converted or sent
        ConverterFailed, // `text` is the converter's own reason (its last line), for the error report
    };
    Kind kind;
    QString text;
};

// Runs the converter on the HEX file; `passOn` gets its output as it comes.
ConversionOutcome convertHexFile(const HexConversion &request, const std::function<void(const QByteArray &)> &passOn);

} // namespace loader
