#include "port_box.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QRegularExpression>
#include <QStyle>
#include <QStyledItemDelegate>

namespace {
const QString kNoPort = QStringLiteral("<none>");
constexpr int kListTextRole = Qt::UserRole + 1;

// The maker, model and serial number in a stable name, "<bus>-<maker>_<model>_<serial>-if<N>"
// with an optional "-port<N>"; empty for a name that is no stable name.
QString adapterOf(const QString &name) {
    const QFileInfo link(name);
    // Both folders are cleaned before they are compared, so a doubled or trailing slash makes no
    // difference.
    if (!name.startsWith(QLatin1Char('/')) ||
        QDir::cleanPath(link.path()) != QDir::cleanPath(comm::byIdFolder()))
        return QString();
    // The middle group is lazy so that the optional endings get their share:
    // "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0" gives "FTDI_FT232R_USB_UART_A50285BI", where
    // a greedy group would keep "-if00-port0" too.
    static const QRegularExpression parts(QStringLiteral("^[^-]+-(.+?)(-if[0-9]+)?(-port[0-9]+)?$"));
    const QRegularExpressionMatch match = parts.match(link.fileName());
    return match.hasMatch() ? match.captured(1).replace(QLatin1Char('_'), QLatin1Char(' ')) : QString();
}

// Items carry their list text beside the name the box shows.
class PortListDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override {
        // The base class sets the text from the item's name, so the list text has to replace it
        // afterwards.
        QStyledItemDelegate::initStyleOption(option, index);
        const QVariant text = index.data(kListTextRole);
        if (text.isValid())
            option->text = text.toString();
    }
};

void updateToolTip(QComboBox *box) {
    // A typed name without an item, or an item without a tip, gets the box's own text as its tip.
    const int position = box->findText(box->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    const QString tip = position >= 0 ? box->itemData(position, Qt::ToolTipRole).toString() : QString();
    box->setToolTip(tip.isEmpty() ? box->currentText() : tip);
}

// What each item shows, to tell whether a new list differs.
QStringList itemTexts(const QComboBox *box) {
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i) << box->itemData(i, kListTextRole).toString()
              << box->itemData(i, Qt::ToolTipRole).toString();
    return texts;
}

QStringList itemTexts(const QList<comm::PortEntry> &entries) {
    QStringList texts{kNoPort, QString(), QString()};
    for (const comm::PortEntry &entry : entries)
        texts << entry.name << entry.listText() << entry.toolTip();
    return texts;
}
} // namespace

void setUpPortBox(QComboBox *box) {
    box->setItemDelegate(new PortListDelegate(box));
    box->view()->setTextElideMode(Qt::ElideNone); // the list is made wide enough instead
    QObject::connect(box, &QComboBox::currentTextChanged, box, [box] { updateToolTip(box); });
}

void fillPortBox(QComboBox *box, const QList<comm::PortEntry> &entries) {
    box->clear();
    box->addItem(kNoPort);
    for (const comm::PortEntry &entry : entries) {
        box->addItem(entry.name);
        box->setItemData(box->count() - 1, entry.listText(), kListTextRole);
        box->setItemData(box->count() - 1, entry.toolTip(), Qt::ToolTipRole);
    }
    // A combo box selects the first item added to an empty list by itself; this takes that choice
    // back.
    box->setCurrentIndex(-1);
    // The list opens as wide as its longest item needs, however narrow the box.
    QAbstractItemView *list = box->view();
    int widest = 0;
    for (int i = 0; i < box->count(); ++i) {
        const QVariant text = box->itemData(i, kListTextRole);
        const QString shown = text.isValid() ? text.toString() : box->itemText(i);
        widest = qMax(widest, list->fontMetrics().horizontalAdvance(shown));
    }
    const int frame = 2 * list->frameWidth();
    const int scrollBar = list->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    constexpr int kItemMargins = 16; // the item's padding and focus frame
    list->setMinimumWidth(widest + frame + scrollBar + kItemMargins);
}

void refillPortBox(QComboBox *box, const QList<comm::PortEntry> &entries) {
    if (itemTexts(box) == itemTexts(entries))
        return;
    // Read before fillPortBox clears both. The box can show a typed name while its index is -1, so
    // the text is tested as well.
    const bool chosen = box->currentIndex() >= 0;
    const QString shown = box->currentText();
    fillPortBox(box, entries);
    if (chosen || !shown.isEmpty())
        showPortName(box, shown);
    updateToolTip(box);
}

void showPortName(QComboBox *box, const QString &name) {
    const int position = box->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // Setting -1 also empties the edit line, so an unlisted name can only be put in after this.
    box->setCurrentIndex(position);
    if (position < 0)
        box->setEditText(name);
}

QString shownPortName(const QString &name, const QFontMetrics &metrics, int width) {
    const QString adapter = adapterOf(name);
    if (!adapter.isEmpty()) {
        // The most of maker, model and serial number that fits, else the node it leads to now.
        QStringList forms{adapter, adapter.section(QLatin1Char(' '), -1)};
        // Empty when the link leads nowhere; the serial number is then the last form, and the one
        // cut if nothing fits.
        const QString node = QFileInfo(name).canonicalFilePath();
        if (!node.isEmpty())
            forms << (node.startsWith(QLatin1String("/dev/")) ? node.mid(5) : node.section(QLatin1Char('/'), -1));
        for (const QString &form : forms)
            if (metrics.horizontalAdvance(form) <= width)
                return form;
        return metrics.elidedText(forms.last(), Qt::ElideLeft, width);
    }
    // "/dev/pts/3" becomes "pts/3", while "/tmp/boards/port1", outside /dev, keeps only "port1".
    const QString device = name.startsWith(QLatin1String("/dev/")) ? name.mid(5) : name.section(QLatin1Char('/'), -1);
    return metrics.elidedText(QStringLiteral("\u2026") + device, Qt::ElideLeft, width);
}
