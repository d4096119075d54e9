#pragma once
// The org.freedesktop.Application interface of the running program, as desktops call it.

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace kestrin::instance {

class SingleInstance;

class ApplicationAdaptor : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    explicit ApplicationAdaptor(SingleInstance& instance);

public slots:
    void Activate(const QVariantMap& platformData);
    void Open(const QStringList& uris, const QVariantMap& platformData);
    void ActivateAction(const QString& actionName, const QVariantList& parameter, const QVariantMap& platformData);

private:
    SingleInstance& m_instance;
};

}  // namespace kestrin::instance
