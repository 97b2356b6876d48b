#include "app/FileDrops.h"

#include "app/frmMain.h"
#include "controls/button/VistaButton.h"

#include <QApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

FileDrops::FileDrops(frmMain& form) : QObject(&form), form_(form)
{
    form_.setAcceptDrops(true);
    form_.installEventFilter(this);
    // Text boxes take drops themselves; every drop on the window is decided
    // here instead, so each control is watched too.
    for (QWidget* child : form_.findChildren<QWidget*>())
        child->installEventFilter(this);
}

QStringList FileDrops::localFiles(const QMimeData* data)
{
    if (data == nullptr || !data->hasUrls())
        return {};
    const QList<QUrl> urls = data->urls();
    if (urls.size() < 1 || urls.size() > 2)
        return {};
    QStringList paths;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile())
            return {};
        const QString path = url.toLocalFile();
        if (path.isEmpty() || QFileInfo(path).isDir())
            return {};
        paths << path;
    }
    return paths;
}

QRect FileDrops::inForm(const char* name) const
{
    const QWidget* control = form_.Control(QString::fromLatin1(name));
    return QRect(control->mapTo(&form_, QPoint(0, 0)), control->size());
}

int FileDrops::firstRowBorder() const
{
    return (inForm("txtVerify").bottom() + 1 + inForm("txtComparePath").top()) / 2;
}

int FileDrops::secondRowBorder() const
{
    return (inForm("txtCompareFile").bottom() + 1 + inForm("txtClipboard").top()) / 2;
}

FileDrops::Target FileDrops::targetFor(const QMimeData* data, QPoint pos, Qt::DropActions offered) const
{
    if (data == nullptr || !(offered & Qt::CopyAction) || !form_.rect().contains(pos))
        return Target::Refused;
    if (data->hasUrls()) {
        // Data naming files is judged as files only, never as their text.
        const QStringList files = localFiles(data);
        if (files.size() == 2)
            return Target::BothRows;
        if (files.size() != 1)
            return Target::Refused;
        if (pos.y() < firstRowBorder())
            return Target::FirstRow;
        // Compare needs a first checksum, as its button does.
        if (pos.y() < secondRowBorder() && form_.control<VistaButton>(QStringLiteral("cmdCompare"))->Enabled())
            return Target::SecondRow;
        return Target::Refused;
    }
    if (data->hasText() && inForm("txtClipboard").contains(pos))
        return Target::ClipboardText;
    return Target::Refused;
}

void FileDrops::handle(QDropEvent* event, QPoint pos, bool dropNow)
{
    // While a message or chooser holds the window, its buttons cannot be
    // pressed; neither can anything be dropped on it.
    const QWidget* modal = QApplication::activeModalWidget();
    const bool blocked = modal != nullptr && modal != &form_;
    const Target target =
        form_.isUnloaded() || blocked ? Target::Refused : targetFor(event->mimeData(), pos, event->possibleActions());
    if (target == Target::Refused) {
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    if (!dropNow)
        return;
    // The drop finishes first; the checksum then runs from the event loop as
    // a click's would, so the dragging program is not kept waiting.
    const QStringList files = localFiles(event->mimeData());
    const QString text = event->mimeData()->text();
    frmMain* form = &form_;
    QMetaObject::invokeMethod(
        form,
        [form, target, files, text] {
            switch (target) {
            case Target::FirstRow: form->dropFirstFile(files.at(0)); break;
            case Target::SecondRow: form->dropSecondFile(files.at(0)); break;
            case Target::BothRows: form->dropTwoFiles(files.at(0), files.at(1)); break;
            case Target::ClipboardText: form->dropClipboardText(text); break;
            case Target::Refused: break;
            }
        },
        Qt::QueuedConnection);
}

bool FileDrops::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget == nullptr)
            return false;
        const QPoint pos = widget->mapTo(&form_, drop->position().toPoint());
        handle(drop, pos, event->type() == QEvent::Drop);
        return true;
    }
    default: return false;
    }
}
