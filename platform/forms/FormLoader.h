#pragma once

#include "platform/forms/PropertyBag.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <functional>

class Form;
class QWidget;

// Builds a window's controls from its JSON definition. Positions are stored in
// twips (15 to the pixel at 96 dpi) and converted here, once.
class FormLoader {
public:
    // Creates a user control inside container from its stored properties.
    using UserControlFactory =
        std::function<QWidget*(QWidget* container, const QString& name, const PropertyBag& properties)>;

    // pictures: the picture files the control reads itself whatever its
    // properties say, read ahead with the rest of a window's pictures.
    static void registerUserControl(const QString& kind, UserControlFactory factory, QStringList pictures = {});

    // Loads the definition at path (a file or a ":/" resource) into form.
    // A definition that cannot be read or names an unknown control kind
    // throws HostError. Every picture the definition names is read on a
    // worker thread while the controls are made (PictureReadAhead).
    static void load(Form* form, const QString& path);
    static void load(Form* form, const QJsonObject& definition);

    // Rounds to the nearest pixel (halves away from zero). A result outside the 16-bit
    // coordinates of the window system (or not a number) throws HostError 6
    // "Overflow", as does every position, size and colour of a definition
    // out of its range.
    static constexpr double kMinPixels = -32768;
    static constexpr double kMaxPixels = 32767;
    static int twipsToPixels(double twips);
};
