/*
 * Gives a component connection points that sinks advise, a notification disable count, and lookup
 * of published properties by interface. The constructor sets up the container with a
 * release-references point; the destructor tells those sinks to release their references and then
 * clears the points. Sinks are notified through NotifySinks, which passes whether the disable
 * count is zero; handler events are gated by CanCallEvents. DisableNotifications and
 * EnableNotifications must be paired, and their hooks run only on the first disable and the last
 * enable.
 */
#include "foundation/connectable_component.h"

#include "foundation/exceptions.h"
#include "foundation/interface_connector.h"
#include "foundation/streams.h"

namespace kx {

TKxConnectableComponent::TKxConnectableComponent(QObject* owner, TKxLifetime lifetime)
    : TKxInterfacedComponent(owner, lifetime),
      m_container(KxMake<TKxConnectionPointContainerImpl>(this)) {
    m_container->AddConnectionPoint(KxInterfaceId::Of<IKxReleaseReferences>());
    m_sourceConnector = std::make_unique<TKxObjInterfaceConnector>(this);
}

TKxConnectableComponent::~TKxConnectableComponent() {
    // Sinks are told to drop their references while the points still exist; clearing the points
    // first would leave nobody to tell.
    KxSendReleaseReferences(m_container.get());
    m_container->ClearConnectionPoints();
    m_sourceConnector.reset();
}

void TKxConnectableComponent::Loaded() {
    m_loading = false;
}

std::uint32_t TKxConnectableComponent::ConnectInterface(QObject* target, const KxGuid& iid,
                                                        const QString& routineName) {
    // dynamic_cast yields null for a target without IKxUnknown, and that null is passed on
    // unchanged.
    return ConnectInterface(dynamic_cast<IKxUnknown*>(target), iid, routineName);
}

std::uint32_t TKxConnectableComponent::ConnectInterface(IKxUnknown* target, const KxGuid& iid,
                                                        const QString& routineName) {
    // Connects the target's iid to this component; the returned cookie is what DisconnectInterface
    // needs.
    return KxInterfaceConnect(target, static_cast<IKxUnknown*>(this), iid, routineName);
}

void TKxConnectableComponent::DisconnectInterface(QObject* target, const KxGuid& iid,
                                                  std::uint32_t& cookie) {
    DisconnectInterface(dynamic_cast<IKxUnknown*>(target), iid, cookie);
}

void TKxConnectableComponent::DisconnectInterface(IKxUnknown* target, const KxGuid& iid,
                                                  std::uint32_t& cookie) {
    KxInterfaceDisconnect(target, iid, cookie);
}

KxHResult TKxConnectableComponent::GetPropertyIntf(const QString& name, const KxInterfaceId& iid,
                                                   KxIntf<IKxUnknown>& object) {
    return KxGuardedHResult([&] {
        // Cleared first so every failing result leaves object empty.
        object.reset();
        if (name.isEmpty())
            return hr::E_InvalidArg;
        KxIntf<IKxUnknown> value;
        // A missing property and a null one answer alike. The base FindPublishedProperty finds
        // nothing, so without an override every non-empty name gets DISP_E_UnknownName.
        if (!FindPublishedProperty(name, value) || !value)
            return hr::DISP_E_UnknownName;
        if (!iid.IsSupportedBy(value.get()))
            return hr::E_NoInterface;
        object = std::move(value);
        return hr::S_Ok;
    });
}

bool TKxConnectableComponent::FindPublishedProperty(const QString&, KxIntf<IKxUnknown>&) const {
    return false;
}

void TKxConnectableComponent::AddConnectionPoint(const KxInterfaceId& iid) {
    m_container->AddConnectionPoint(iid);
}

int TKxConnectableComponent::DisableNotifications(int kind) {
    if (m_notifyDisableCount == 0) {
        // Disabling must always succeed, or the matching enable would unbalance the count.
        try {
            NotificationsDisabled(kind);
        } catch (const std::exception& e) {
            KxTraceException(e, true);
        }
    }
    // Returns the new depth: two calls in a row give 2.
    return ++m_notifyDisableCount;
}

int TKxConnectableComponent::EnableNotifications(int kind) {
    // An enable with nothing disabled does nothing and returns 0, so the count never goes
    // negative.
    if (m_notifyDisableCount == 0)
        return 0;
    // The hook runs only when the last disable is undone: disable, disable, enable leaves 1 and no
    // hook; a second enable reaches 0 and calls it.
    if (--m_notifyDisableCount == 0)
        NotificationsEnabled(kind);
    return m_notifyDisableCount;
}

void TKxConnectableComponent::NotificationsDisabled(int) {}
void TKxConnectableComponent::NotificationsEnabled(int) {}

bool TKxConnectableComponent::CanCallEvents() const {
    // Events run while notifications are disabled only when m_callEventsWhenDisabled is set.
    return m_callEventsWhenDisabled || m_notifyDisableCount < 1;
}

bool TKxConnectableComponent::SinkAccepts(IKxUnknown* sink, const KxInterfaceId& iid,
                                          KxIntf<IKxUnknown>& intf) {
    intf.reset();
    // A sink is refused when KxSinkAcceptsNotification, told whether notifications are enabled,
    // says no, or when the sink lacks the interface; intf then stays empty.
    if (!KxSinkAcceptsNotification(sink, m_notifyDisableCount == 0) || !iid.IsSupportedBy(sink))
        return false;
    intf = KxIntf<IKxUnknown>(sink);
    return true;
}

KxHResult TKxConnectableComponent::EnumConnectionPoints(KxIntf<IEnumConnectionPoints>& enumerator) {
    return m_container->EnumConnectionPoints(enumerator);
}

KxHResult TKxConnectableComponent::FindConnectionPoint(const KxGuid& iid,
                                                       KxIntf<IConnectionPoint>& point) {
    return m_container->FindConnectionPoint(iid, point);
}

void TKxConnectableComponent::NotifySinks(const KxGuid& iid, TKxSinkCallback callback,
                                          const TKxSinkParameters& parameters) {
    // Nothing is built or sent when no sink is advised.
    if (!m_container->HasAdvisedSinks())
        return;
    KxNotifySinks(static_cast<IKxUnknown*>(this), iid, callback, parameters,
                  m_notifyDisableCount == 0);
}

bool TKxConnectableComponent::HasAdvisedSinks() const {
    return m_container->HasAdvisedSinks();
}

void TKxConnectableComponent::InternalClose() {
    if (!m_container->HasAdvisedSinks())
        return;
    // Every sink is told to deactivate, with GUID_NULL as the interface and true where NotifySinks
    // passes whether the count is zero.
    KxNotifySinks(static_cast<IKxUnknown*>(this), GUID_NULL, KxCallSinkDeactivate, {}, true);
}

} // namespace kx
