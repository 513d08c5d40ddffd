/*
 * Gives the port suites recognisable data, the text of a raised CommError, and a receiver that
 * drains the port inside its OnRxChar signal.
 */
#include "comm_test_support.h"

#include "comm_error.h"
#include "va_comm.h"

namespace commtest {

QByteArray bytePattern(qsizetype n, int seed) {
    QByteArray data(n, '\0');
    // Each 256-byte page starts 31 higher: with seed 0, byte 0 is 0 and byte 256 is 31.
    for (qsizetype i = 0; i < n; ++i)
        data[i] = char((i + (i >> 8) * 31 + seed * 101) & 0xFF);
    return data;
}

QString commErrorOf(const std::function<void()> &call) {
    try {
        call();
    } catch (const CommError &e) {
        return e.text();
    }
    return QStringLiteral("<no error>");
}

RxCollector::RxCollector(TVaComm &port) {
    connect(&port, &TVaComm::OnRxChar, this, [this](TVaComm *sender, int count) {
        counts.append(count);
        const QByteArray batch = sender->ReadText();
        batchSizes.append(int(batch.size()));
        received += batch;
    });
}

} // namespace commtest
