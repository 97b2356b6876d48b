#include "platform/services/Fonts.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontDatabase>
#include <QObject>
#include <QStringList>

#include <future>

namespace {

// startFontWarmUp's reading of the system's configuration.
std::shared_future<void>& systemConfigurationRead()
{
    static std::shared_future<void> read;
    return read;
}

// Filling the font database takes longer than building all the rest of the
// main window, and the first control with text waits for it. Doing it on a
// worker thread as soon as the application exists lets it run while the rest
// of the window is set up (the font database may be used from any thread);
// it first waits for the system's configuration, if startFontWarmUp is
// reading it, rather than read it a second time. The worker is waited for
// when the application quits, and at the latest when the application object
// goes, before the platform layer does.
class FontDatabaseWarmUp : public QObject {
public:
    static constexpr const char* kName = "velkoFontDatabaseWarmUp";

    explicit FontDatabaseWarmUp(QCoreApplication* application)
        : QObject(application), ready_(std::async(std::launch::async, [configuration = systemConfigurationRead()] {
              if (configuration.valid())
                  configuration.wait();
              (void)QFontDatabase::families();
          }))
    {
        setObjectName(QLatin1String(kName));
        connect(application, &QCoreApplication::aboutToQuit, this, [this] { ready_.wait(); });
    }
    ~FontDatabaseWarmUp() override { ready_.wait(); }

private:
    std::future<void> ready_;
};

}  // namespace

void startFontWarmUp()
{
    std::shared_future<void>& read = systemConfigurationRead();
    if (!read.valid())
        read = std::async(std::launch::async, readSystemFontConfiguration).share();
}

void installFontSubstitutes()
{
    // Liberation Sans is metric-compatible with Arial; Open Sans and Noto Sans
    // are the closest free humanist faces to Segoe UI in width and height.
    QFont::insertSubstitutions("Arial", QStringList{"Liberation Sans", "Arimo", "DejaVu Sans"});
    QFont::insertSubstitutions("Segoe UI", QStringList{"Open Sans", "Noto Sans", "DejaVu Sans"});
    QCoreApplication* app = QCoreApplication::instance();
    if (app && !app->findChild<QObject*>(QLatin1String(FontDatabaseWarmUp::kName), Qt::FindDirectChildrenOnly))
        new FontDatabaseWarmUp(app);
}
