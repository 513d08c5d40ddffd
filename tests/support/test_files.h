#pragma once
// Small file helpers shared by the suites. Temporary folders come from QTemporaryDir;
// these read and write whole files and find the programs the build produced.

#include <QByteArray>
#include <QString>

namespace testsupport {

// Path of an executable in the build's bin folder.
QString binPath(const QString &program);

// Writes the whole file, failing the calling test (QVERIFY-style) through the return value.
bool writeFile(const QString &path, const QByteArray &data);

// Reads the whole file; an empty result for a missing file is told apart by `ok`.
QByteArray readFile(const QString &path, bool *ok = nullptr);

// `size` bytes that run through every value and never repeat within 256, so a lost, doubled
// or shifted byte shows.
QByteArray patternData(int size);

} // namespace testsupport
