#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class QWidget;

// Shows the open-file chooser; tests replace it.
class FileChooser {
public:
    virtual ~FileChooser() = default;
    // Returns the chosen path, or an empty text when cancelled.
    virtual QString chooseOpen(QWidget* parent, const QString& title, const QString& qtFilter) = 0;
};

std::shared_ptr<FileChooser> setFileChooser(std::shared_ptr<FileChooser> chooser);

// The open-file dialog: FileName is the channel through which the chosen path
// comes back; a cancel leaves it unchanged.
class CommonDialog {
public:
    explicit CommonDialog(QWidget* owner = nullptr) : owner_(owner) {}

    QString FileName() const { return fileName_; }
    void setFileName(const QString& name) { fileName_ = name; }
    QString DialogTitle() const { return title_; }
    void setDialogTitle(const QString& title) { title_ = title; }
    QString Filter() const { return filter_; }
    void setFilter(const QString& filter) { filter_ = filter; }

    void ShowOpen();

    // "desc|pattern|desc|pattern" in Qt's "desc (patterns)" form. A "*.*"
    // pattern means every file, which on this system is "*".
    static QString toQtFilter(const QString& filter);

private:
    QWidget* owner_;
    QString fileName_;
    QString title_;
    QString filter_;
};
