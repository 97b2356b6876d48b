/*
 * Runs the open-file dialog through a replaceable chooser. ShowOpen converts the stored filter to
 * Qt's syntax, waits for the chooser's answer and keeps it unless it is empty.
 */
#include "platform/services/CommonDialog.h"

#include "platform/services/ServiceSlot.h"

#include <QFileDialog>
#include <QPointer>

namespace {

class QtFileChooser final : public FileChooser {
public:
    QString chooseOpen(QWidget* parent, const QString& title, const QString& qtFilter) override
    {
        return QFileDialog::getOpenFileName(parent, title, QString(), qtFilter);
    }
};

using Slot = ServiceSlot<FileChooser, QtFileChooser>;

}  // namespace

std::shared_ptr<FileChooser> setFileChooser(std::shared_ptr<FileChooser> chooser)
{
    return Slot::replace(std::move(chooser));
}

QString CommonDialog::toQtFilter(const QString& filter)
{
    const QStringList parts = filter.split('|');
    QStringList entries;
    // Parts are read in pairs, and a last part without a partner is dropped: "Images|*.bmp;
    // *.gif|All" gives "Images (*.bmp *.gif)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(';', Qt::SkipEmptyParts);
        for (QString& p : patterns) {
            p = p.trimmed();
            if (p == "*.*")
                p = "*";
        }
        // Both texts are filled in by one arg call, so a "%2" inside a description stays as
        // written.
        entries << QStringLiteral("%1 (%2)").arg(parts[i], patterns.join(' '));
    }
    return entries.join(";;");
}

void CommonDialog::ShowOpen()
{
    const auto chooser = Slot::current();
    const QString chosen = chooser->chooseOpen(owner_, title_, toQtFilter(filter_));
    if (!chosen.isEmpty())
        fileName_ = chosen;
}
