// Feeds arbitrary bytes to the window-definition loader, as a definition file
// would reach it: JSON text, then the form with its controls, and every
// "properties" object through the property bag and the button's typed readers.
// A definition may be refused with a HostError; anything else (a crash, a
// sanitizer report, another exception) is a fault.
#include "app/AppSetup.h"
#include "common/HostError.h"
#include "platform/forms/Form.h"
#include "platform/forms/FormLoader.h"
#include "platform/forms/PropertyBag.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void exerciseBag(const QJsonObject& properties)
{
    try {
        const PropertyBag bag = PropertyBag::fromJson(properties);
        // What is read back writes out and reads in again.
        const PropertyBag again = PropertyBag::fromJson(bag.toJson());
        if (again.keys().size() != bag.keys().size())
            std::abort();
    } catch (const HostError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(*argc, *argv);
    setUpHost();  // the program's own resources and user controls
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!doc.isObject())
        return 0;
    const QJsonObject def = doc.object();
    for (const QJsonValue& c : def.value("controls").toArray())
        exerciseBag(c.toObject().value("properties").toObject());
    try {
        Form form;
        FormLoader::load(&form, def);
    } catch (const HostError&) {
    }
    return 0;
}
