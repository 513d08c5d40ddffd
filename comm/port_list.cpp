/*
 * Builds the list of serial ports from three sources: the system's records, the folder of stable
 * links and names given by the environment. Every name is resolved to the device it leads to, and
 * that device is the key by which the sources are matched and repeats dropped. The result is plain
 * data, and the texts shown for an entry are put together from its fields on request.
 */
#include "port_list.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <future>
#include <algorithm>

namespace comm {

namespace {
struct StableName {
    QString link;   // the path of the link
    QString target; // the device it leads to
};

// The links of the folder that lead to something that exists, by name.
QList<StableName> stableNames(const QString &folder) {
    QList<StableName> names;
    // QDir::System is needed because the links lead to device nodes, which Qt leaves out of a
    // listing otherwise. Sorting by name makes the choice steady when several links lead to one
    // device.
    const QFileInfoList links =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &link : links) {
        // The canonical path is empty for a broken link, which drops it here.
        const QString target = link.canonicalFilePath();
        if (!target.isEmpty())
            names.append({link.absoluteFilePath(), target});
    }
    return names;
}

// The device a path leads to, for telling two names of one device apart; the path itself
// when it leads nowhere (yet).
QString deviceOf(const QString &path) {
    const QString target = QFileInfo(path).canonicalFilePath();
    return target.isEmpty() ? path : target;
}

// The link among `links` that leads to `device`, or an empty text.
QString linkTo(const QList<StableName> &links, const QString &device) {
    for (const StableName &name : links)
        if (name.target == device)
            return name.link;
    return QString();
}

// Compares the paths as written, without following links; resolving `path` would give the folder
// of the device node instead.
bool isInFolder(const QString &path, const QString &folder) {
    return QFileInfo(path).absolutePath() == QFileInfo(folder).absoluteFilePath();
}
} // namespace

namespace {
QList<PortRecord> readSystemPortRecords() {
    QList<PortRecord> records;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        records.append({info.portName(), info.systemLocation(), info.description(), info.manufacturer(),
                        info.serialNumber()});
    return records;
}

// Only the thread that started it takes the early result.
std::future<QList<PortRecord>> &readAhead() {
    static std::future<QList<PortRecord>> records;
    return records;
}
} // namespace

void readSystemPortRecordsAhead() { readAhead() = std::async(std::launch::async, readSystemPortRecords); }

QList<PortRecord> systemPortRecords() {
    // get waits for the reading if it still runs and leaves the future invalid, so the early
    // result serves one call and later calls read the system afresh.
    if (readAhead().valid())
        return readAhead().get();
    return readSystemPortRecords();
}

QString PortEntry::details() const {
    QStringList parts;
    for (const QString &part : {description, manufacturer})
        if (!part.isEmpty())
            parts.append(part);
    if (!serialNumber.isEmpty())
        parts.append(QStringLiteral("serial number ") + serialNumber);
    return parts.join(QStringLiteral(", "));
}

QString PortEntry::listText() const {
    const QString more = details();
    return more.isEmpty() ? name : name + QStringLiteral("  \u2014  ") + more;
}

QString PortEntry::toolTip() const {
    QStringList lines{name};
    // A port named by its own device path gets no second line saying the same; "ttyS0" does get
    // "Device: /dev/ttyS0".
    if (!device.isEmpty() && device != name)
        lines.append(QStringLiteral("Device: ") + device);
    if (!description.isEmpty())
        lines.append(description);
    if (!manufacturer.isEmpty())
        lines.append(QStringLiteral("Maker: ") + manufacturer);
    if (!serialNumber.isEmpty())
        lines.append(QStringLiteral("Serial number: ") + serialNumber);
    return lines.join(QLatin1Char('\n'));
}

QString byIdFolder() {
    // A variable that is set but empty counts as not set.
    const QString folder = qEnvironmentVariable("NERVATERM_BY_ID_DIR");
    return folder.isEmpty() ? QStringLiteral("/dev/serial/by-id") : folder;
}

QString devicePathOf(const QString &name) {
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')))
        return name;
    return QStringLiteral("/dev/") + name;
}

QString stableNameOf(const QString &devicePath, const QString &folder) {
    // Answered before any link is read, so a stable name keeps its value even while its adapter is
    // unplugged and the link is gone.
    if (isInFolder(devicePath, folder))
        return devicePath;
    return linkTo(stableNames(folder), deviceOf(devicePath));
}

QList<PortEntry> portEntries(const QList<PortRecord> &records, const QString &folder, const QStringList &extraNames) {
    const QList<StableName> links = stableNames(folder);
    QList<PortEntry> entries;
    QStringList listedDevices;
    // The first entry for a device wins, so the order of the three loops below decides which name
    // and details are kept. Records come first because only they carry a description, maker and
    // serial number.
    const auto add = [&](PortEntry entry, const QString &device) {
        if (listedDevices.contains(device))
            return;
        listedDevices.append(device);
        entries.append(std::move(entry));
    };
    for (const PortRecord &record : records) {
        const QString device = deviceOf(record.systemLocation);
        // With a record for /dev/ttyUSB0 and a link to it, the entry takes the link's path as its
        // name and keeps the record's details. The link itself, and "ttyUSB0" among the extra
        // names, then resolve to the same device and are skipped.
        const QString link = linkTo(links, device);
        add({link.isEmpty() ? record.portName : link, record.systemLocation, record.description,
             record.manufacturer, record.serialNumber},
            device);
    }
    for (const StableName &link : links)
        add({link.link, link.target, {}, {}, {}}, link.target);
    for (const QString &name : extraNames) {
        const QString device = deviceOf(devicePathOf(name));
        // A name that leads nowhere yet is still listed, with an empty device; its path serves as
        // the key, so giving it twice lists it once.
        add({name, QFileInfo::exists(device) ? device : QString(), {}, {}, {}}, device);
    }
    return entries;
}

QList<PortEntry> systemPortEntries(const QList<PortRecord> &records) {
    // Names are separated by colons and empty pieces are skipped: "ttyS4::/dev/pts/3" gives two
    // names.
    return portEntries(records, byIdFolder(),
                       qEnvironmentVariable("NERVATERM_PORTS").split(QLatin1Char(':'), Qt::SkipEmptyParts));
}

QList<PortEntry> sortedByName(QList<PortEntry> entries) {
    // A stable sort keeps names that differ only in case in the order they came.
    std::stable_sort(entries.begin(), entries.end(), [](const PortEntry &a, const PortEntry &b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    return entries;
}

} // namespace comm
