#pragma once
// Helpers shared by the port object's suites.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class TVaComm;

namespace commtest {

// n bytes in which every value 0..255 occurs and a shift in the data is seen at once.
QByteArray bytePattern(qsizetype n, int seed = 0);

// The text of the CommError that `call` raises, or "<no error>".
QString commErrorOf(const std::function<void()> &call);

// Takes every batch the port announces with OnRxChar, the way the terminal does.
class RxCollector : public QObject {
public:
    explicit RxCollector(TVaComm &port);
    QByteArray received;
    QList<int> counts;    // the Count of each OnRxChar
    QList<int> batchSizes; // what each ReadText gave
};

} // namespace commtest
