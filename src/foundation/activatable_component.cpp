/*
 * Gives components an open or closed state that always changes along one path. SetActive only
 * records the wanted state while loading, and Loaded applies it; otherwise ChangeActive runs Open
 * or Close. Each of these fires the before-event and sinks, then the Before, Internal and After
 * hooks in order, then the after-event and sinks. TKxActivationProperties reaches the owner's
 * state only through the owner's interfaces, and the component creates one lazily. The handle
 * subclass allocates its handle on open, frees it on close, and closes itself from its own
 * destructor.
 */
#include "foundation/activatable_component.h"

#include <QCoreApplication>

namespace kx {

// ---- TKxActivationProperties

TKxActivationProperties::TKxActivationProperties(IKxUnknown* owner, bool storeActive)
    : m_owner(owner), m_storeActive(storeActive) {}

TKxActivationProperties::~TKxActivationProperties() = default;

bool TKxActivationProperties::Active() const {
    // Fails through KxCheckQueryInterface, named after this routine, when the owner lacks the
    // interface; SetActive likewise needs the setter interface.
    return KxCheckQueryInterface<IKxGetActive>(m_owner,
                                               QStringLiteral("TKxActivationProperties.GetActive"))
        ->GetActive();
}

void TKxActivationProperties::SetActive(bool value) {
    KxCheckQueryInterface<IKxGetSetActive>(m_owner,
                                           QStringLiteral("TKxActivationProperties.SetActive"))
        ->SetActive(value);
}

bool TKxActivationProperties::ActiveIsStored() const {
    // Only an owner that is active right now, with storing switched on, has its state stored.
    return m_storeActive && KxGetIntfActive(m_owner, false);
}

void TKxActivationProperties::Assign(const TKxActivationProperties& source) {
    if (&source == this)
        return;
    // The flag is copied before the state, and the state goes through the owner's setter, so the
    // owner really opens or closes.
    m_storeActive = source.m_storeActive;
    SetActive(source.Active());
}

// ---- TKxActivatableComponent

TKxActivatableComponent::TKxActivatableComponent(QObject* owner, TKxLifetime lifetime)
    : TKxConnectableComponent(owner, lifetime) {
    AddConnectionPoint(KxInterfaceId::Of<IKxActiveChangeSink>());
}

TKxActivatableComponent::~TKxActivatableComponent() = default;

std::unique_ptr<TKxActivationProperties> TKxActivatableComponent::ActivationPropertiesClass() {
    return std::make_unique<TKxActivationProperties>(static_cast<IKxUnknown*>(this));
}

TKxActivationProperties* TKxActivatableComponent::ActivationProperties() {
    // Created once, on first use, by ActivationPropertiesClass and owned by the component from
    // then on.
    if (!m_activationProperties)
        m_activationProperties = ActivationPropertiesClass();
    return m_activationProperties.get();
}

void TKxActivatableComponent::SetActive(bool value) {
    // While loading, only the last requested state is kept; Loaded applies it.
    if (IsLoading()) {
        m_activeWhenLoaded = value;
        return;
    }
    ChangeActive(value);
}

void TKxActivatableComponent::ChangeActive(bool value) {
    // m_changingTo holds the state being changed to. A nested request for the same state (say
    // SetActive(true) from inside Open) returns at once, while one for the opposite state still
    // runs. The outer value is restored both on return and on an exception.
    if (m_changingTo == value)
        return;
    const std::optional<bool> outer = m_changingTo;
    m_changingTo = value;
    try {
        if (value)
            Open();
        else
            Close();
    } catch (...) {
        m_changingTo = outer;
        throw;
    }
    m_changingTo = outer;
}

void TKxActivatableComponent::Open() {
    if (GetActive())
        return;
    // Checked before any event, so a component with unresolved references raises without notifying
    // anyone.
    CheckCanActivate(QStringLiteral("SetActive"));
    DoBeforeActiveChange(true);
    BeforeOpen();
    try {
        // When this throws, AfterOpen and both after-notifications are skipped; the component is
        // left as InternalClose leaves it.
        InternalOpen();
    } catch (...) {
        // Whatever the failed open did allocate goes again; the open's own error is the one
        // worth reporting.
        try {
            InternalClose();
        } catch (const std::exception& e) {
            KxTraceException(e, true);
        }
        throw;
    }
    AfterOpen();
    DoAfterActiveChange(true);
}

void TKxActivatableComponent::Close() {
    if (!GetActive())
        return;
    // Unlike Open, a failing step is not undone: its exception leaves the remaining steps unrun.
    DoBeforeActiveChange(false);
    BeforeClose();
    InternalClose();
    AfterClose();
    DoAfterActiveChange(false);
}

void TKxActivatableComponent::Loaded() {
    // The base Loaded runs first; the pending activation is applied only after it.
    TKxConnectableComponent::Loaded();
    if (m_activeWhenLoaded)
        SetActive(true);
}

void TKxActivatableComponent::CheckCanActivate(const QString& routineName) {
    if (m_hasUnresolvedReferences)
        KxRaise(QCoreApplication::translate("KxFoundation",
                                            "Can't open Component %1 because it is linked to "
                                            "Components on other Forms that haven't been "
                                            "Created jet")
                    .arg(Name()),
                routineName, this);
}

void TKxActivatableComponent::CheckIsActive(const QString& name) {
    // Describing the object costs more than the check: only a failing check needs it.
    if (!GetActive())
        KxCheckObjIsActive(false, name, this);
}

void TKxActivatableComponent::CheckIsInactive(const QString& name) {
    if (!GetActive())
        return;
    // While loading, an active component is closed and its pending activation dropped instead of
    // being reported.
    if (IsLoading()) {
        m_activeWhenLoaded = false;
        ChangeActive(false);
        return;
    }
    KxCheckObjIsInActive(true, name, this);
}

void TKxActivatableComponent::BeforeOpen() {}
void TKxActivatableComponent::AfterOpen() {}
void TKxActivatableComponent::BeforeClose() {}
void TKxActivatableComponent::AfterClose() {}
void TKxActivatableComponent::InternalOpen() {}

void TKxActivatableComponent::DoBeforeActiveChange(bool newActive) {
    // The handler runs before the sinks and its exception is not caught, so it stops the change
    // before BeforeOpen or BeforeClose.
    if (OnBeforeActiveChange && CanCallEvents())
        OnBeforeActiveChange(this, newActive);
    // A direct statement opens and closes for every statement of a script, mostly without
    // listeners: the parameters are only made for sinks that get them.
    if (HasAdvisedSinks())
        NotifySinks(IKxActiveChangeSink::IID, KxCallSinkBeforeActiveChange, {KxVariant(newActive)});
}

void TKxActivatableComponent::DoAfterActiveChange(bool newActive) {
    // Reverse order here: sinks first, then the handler, whose std::exception is only traced so a
    // completed change is not reported as failed.
    if (HasAdvisedSinks())
        NotifySinks(IKxActiveChangeSink::IID, KxCallSinkAfterActiveChange, {KxVariant(newActive)});
    if (OnAfterActiveChange && CanCallEvents()) {
        try {
            OnAfterActiveChange(this, newActive);
        } catch (const std::exception& e) {
            KxTraceException(e, true);
        }
    }
}

void TKxActivatableComponent::CloseBeforeDestroy() noexcept {
    // Runs at most once even if several destructors call it; being noexcept, it swallows every
    // exception and traces std::exception ones.
    if (m_closedForDestroy)
        return;
    m_closedForDestroy = true;
    try {
        if (DeactivateOnDestroy() && GetActive())
            ChangeActive(false);
    } catch (const std::exception& e) {
        KxTraceException(e, true);
    } catch (...) {
    }
}

// ---- TKxHandleActivateComponent

TKxHandleActivateComponent::TKxHandleActivateComponent(QObject* owner, TKxLifetime lifetime)
    : TKxActivatableComponent(owner, lifetime) {}

TKxHandleActivateComponent::~TKxHandleActivateComponent() {
    // Closing here, while this destructor runs, means virtual calls still reach this class's
    // InternalClose and so free the handle.
    CloseBeforeDestroy();
}

void TKxHandleActivateComponent::FreeHandle() {
    m_handle = 0;
}

void TKxHandleActivateComponent::InternalOpen() {
    if (!HandleAllocated())
        AllocHandle();
}

void TKxHandleActivateComponent::InternalClose() {
    // The base close runs before the handle is freed.
    TKxActivatableComponent::InternalClose();
    if (HandleAllocated())
        FreeHandle();
}

} // namespace kx
