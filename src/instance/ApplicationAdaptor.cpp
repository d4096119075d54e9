#include "ApplicationAdaptor.h"

#include "instance/SingleInstance.h"

namespace kestrin::instance {

ApplicationAdaptor::ApplicationAdaptor(SingleInstance& instance) : QObject(&instance), m_instance(instance) {}

// The platform data (startup notification id and the like) is not needed: the window raises
// itself through the window manager.
void ApplicationAdaptor::Activate(const QVariantMap&) { m_instance.deliverActivate(); }

void ApplicationAdaptor::Open(const QStringList& uris, const QVariantMap&) { m_instance.deliverOpen(uris); }

void ApplicationAdaptor::ActivateAction(const QString& actionName, const QVariantList&, const QVariantMap&)
{
    m_instance.deliverAction(actionName);
}

}  // namespace kestrin::instance
