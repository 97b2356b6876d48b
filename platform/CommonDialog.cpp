/*
 * Asks for a file to open through a chooser that can be replaced for the whole program. ShowOpen
 * rewrites the filter in Qt's form, calls the current chooser and keeps the answer.
 */
#include "CommonDialog.h"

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

std::shared_ptr<FileChooser>& current()
{
    static std::shared_ptr<FileChooser> chooser = std::make_shared<QtFileChooser>();
    return chooser;
}

}  // namespace

std::shared_ptr<FileChooser> setFileChooser(std::shared_ptr<FileChooser> chooser)
{
    auto previous = current();
    // Null puts back a new Qt chooser, so ShowOpen has one to call.
    current() = chooser ? std::move(chooser) : std::make_shared<QtFileChooser>();
    return previous;
}

QString CommonDialog::toQtFilter(const QString& filter)
{
    const QStringList parts = filter.split('|');
    QStringList entries;
    // Parts pair up as label and patterns; a last label without patterns is dropped.
    // "Logs|*.txt;*.log|All|*.*" becomes "Logs (*.txt *.log);;All (*)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(';', Qt::SkipEmptyParts);
        for (QString& p : patterns) {
            p = p.trimmed();
            if (p == "*.*")
                p = "*";
        }
        entries << QStringLiteral("%1 (%2)").arg(parts[i], patterns.join(' '));
    }
    return entries.join(";;");
}

void CommonDialog::ShowOpen()
{
    // This copy keeps the chooser alive even if it is replaced while the dialog is open.
    const auto chooser = current();
    const QString chosen = chooser->chooseOpen(owner_, title_, toQtFilter(filter_));
    // An empty answer means cancelled, and the earlier name stays.
    if (!chosen.isEmpty())
        fileName_ = chosen;
}
