#pragma once

#include <QObject>
#include <QPointer>
#include <memory>

class Form;
class Label;
class PictureBox;
class VistaButton;
class clsShadow;

// The window that presents the maker's other products: three banners, two
// links to web sites and a Close button.
//
// Like a form of the old host, the object and its window have separate
// lives. The application uses one default instance (Default()): Show loads
// the window when it is not loaded and runs Form_Load; closing from the title
// bar unloads the window but keeps the object, so the next Show loads the
// same object again; the Close button also drops the default instance, so the
// next use creates a new object.
class frmProducts : public QObject {
    Q_OBJECT
public:
    frmProducts();
    ~frmProducts() override;

    // The application's default instance, created on first use.
    static frmProducts& Default();
    static bool hasDefault();
    // Drops the default instance; the next Default() creates a new object.
    static void dropDefault();

    // Loads the window if needed, then shows it modeless without an owner.
    void Show();
    // Unloads the window; the object stays.
    void Unload();
    bool isLoaded() const;
    // The loaded window, or nullptr.
    Form* window() const;

signals:
    // Load has run (once per loading of the window).
    void Loaded();

private:
    // Tests reach the shadow through tests/support/AppTestAccess.h, and the
    // controls by name.
    friend class AppTestAccess;

    void load();
    void attachShadow();
    void forgetControls();

    void Form_Load();
    void cmdClose_Click();
    void lblURL_Click();
    void lblLarkbyte_Click();
    void lblURL_MouseMove();
    void lblLarkbyte_MouseMove();
    void lblProducts_MouseMove();
    void Form_MouseMove();

    // The window's shadow object; attached by load, released by Close.
    std::shared_ptr<clsShadow> FormShadow;

    // The controls of the loaded window (nullptr while not loaded).
    Label* lblProducts = nullptr;
    Label* lblURL = nullptr;
    Label* lblLarkbyte = nullptr;
    PictureBox* picProducts = nullptr;
    PictureBox* picBannerTop = nullptr;
    PictureBox* picBannerMiddle = nullptr;
    PictureBox* picBannerBottom = nullptr;
    VistaButton* cmdClose = nullptr;

    QPointer<Form> window_;
};
