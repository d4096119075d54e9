#pragma once
// The controls of a window found as a player or a screen reader knows them: by their names.

#include <QAction>
#include <QRadioButton>
#include <QString>
#include <QWidget>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <type_traits>

namespace kestrin::window::testing {

namespace detail {

// The widget an object lies in: itself, or the nearest widget it belongs to (an action's).
inline const QWidget* widgetOf(const QObject* object)
{
    for (; object; object = object->parent())
        if (object->isWidgetType())
            return static_cast<const QWidget*>(object);
    return nullptr;
}

}  // namespace detail

/// The one control of `window` named `objectName` and of type `T` (a widget or an action).
/// A window's controls are the objects that lie in it, not in a window of its own such as the
/// help balloon, which names its label as the main window names the rule's. None, or more than
/// one, fails the test with the name and ends it.
template <class T>
T& control(QWidget& window, const char* objectName)
{
    int found = 0;
    T* match = nullptr;
    for (T* candidate : window.findChildren<T*>(QString::fromLatin1(objectName))) {
        const QWidget* at = detail::widgetOf(candidate);
        if (at && at->window() == &window) {
            match = candidate;
            ++found;
        }
    }
    if (found == 1)
        return *match;
    const std::string what = std::string(found == 0 ? "no control named " : "more than one control named ") +
                             objectName + " in " + window.objectName().toStdString();
    ADD_FAILURE() << what;
    throw std::runtime_error(what);
}

/// Button `index` of an array of option buttons that share the name `group`, in the order they
/// were designed in: "OptSet4", 1 is "OptSet4(1)", the Local style.
inline QRadioButton& optionButton(QWidget& window, const char* group, int index)
{
    const QByteArray name = QStringLiteral("%1(%2)").arg(QLatin1String(group)).arg(index).toLatin1();
    return control<QRadioButton>(window, name.constData());
}

}  // namespace kestrin::window::testing
