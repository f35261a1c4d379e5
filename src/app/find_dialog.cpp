/*
 * A non-modal Find or Replace dialog over an editor; the searching and replacing themselves are
 * done by m_search, built on the same editor. The kind decides whether the replace field and its
 * two buttons exist, and it also names the store key under which the position and last texts are
 * kept. The constructor restores these, closeEvent writes them back and then calls OnClosed. The
 * button slots run their actions through KxGuardCall, and the buttons are enabled only while there
 * is text to find.
 */
#include "app/find_dialog.h"

#include "foundation/message_box.h"
#include "foundation/storage_helpers.h"
#include "foundation/storage_interfaces.h"
#include "platform/event_guard.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kx {
namespace {

QString Tr(const char* text) {
    return QCoreApplication::translate("KxFindDialog", text);
}

} // namespace

TKxFindDialog::TKxFindDialog(TKind kind, TCustomEditor& editor, IKxUnknown* store, QWidget* parent)
    : QDialog(parent), m_kind(kind), m_editor(editor), m_store(store), m_search(editor) {
    setObjectName(StoreKey());
    setWindowTitle(kind == Find ? Tr("Find") : Tr("Replace"));
    setModal(false);
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* form = new QFormLayout;
    m_find = new QLineEdit(this);
    form->addRow(Tr("Fi&nd what:"), m_find);
    // m_replace, m_replaceButton and m_replaceAll exist only for the Replace kind; every later use
    // checks for null.
    if (kind == Replace) {
        m_replace = new QLineEdit(this);
        form->addRow(Tr("Re&place with:"), m_replace);
    }
    left->addLayout(form);
    auto* options = new QHBoxLayout;
    auto* checks = new QVBoxLayout;
    m_wholeWord = new QCheckBox(Tr("Match &whole word only"), this);
    m_matchCase = new QCheckBox(Tr("Match &case"), this);
    checks->addWidget(m_wholeWord);
    checks->addWidget(m_matchCase);
    options->addLayout(checks);
    auto* direction = new QGroupBox(Tr("Direction"), this);
    auto* directionLayout = new QHBoxLayout(direction);
    m_up = new QRadioButton(Tr("&Up"), direction);
    m_down = new QRadioButton(Tr("&Down"), direction);
    // Down is the starting direction; the constructor restores no search options, only the texts.
    m_down->setChecked(true);
    directionLayout->addWidget(m_up);
    directionLayout->addWidget(m_down);
    options->addWidget(direction);
    left->addLayout(options);
    layout->addLayout(left, 1);

    auto* buttons = new QVBoxLayout;
    m_findNext = new QPushButton(Tr("&Find Next"), this);
    m_findNext->setDefault(true);
    buttons->addWidget(m_findNext);
    connect(m_findNext, &QPushButton::clicked, this, [this] { KxGuardCall([&] { FindNext(); }); });
    if (kind == Replace) {
        m_replaceButton = new QPushButton(Tr("&Replace"), this);
        m_replaceAll = new QPushButton(Tr("Replace &All"), this);
        buttons->addWidget(m_replaceButton);
        buttons->addWidget(m_replaceAll);
        connect(m_replaceButton, &QPushButton::clicked, this,
                [this] { KxGuardCall([&] { ReplaceOnce(); }); });
        connect(m_replaceAll, &QPushButton::clicked, this,
                [this] { KxGuardCall([&] { ReplaceAll(); }); });
    }
    auto* close = new QPushButton(Tr("Cancel"), this);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    buttons->addWidget(close);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    // Every edit of the find text re-evaluates which buttons are enabled.
    connect(m_find, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });

    // The position and the last texts of the kind come back.
    TKxBounds bounds;
    if (KxLoadWindowBounds(m_store, StoreKey(), bounds))
        move(bounds.Left, bounds.Top);
    // Loading opens the key with false where closeEvent opens it with true to write; the texts are
    // read only if the key opened and the store offers string storage, otherwise the fields stay
    // empty.
    const TKxKeyPathKeeper key(m_store, QStringLiteral("\\") + StoreKey(), false);
    if (const auto values = KxQuery<IKxStringStorage>(m_store); values && key.Opened()) {
        m_find->setText(values->ReadString(QStringLiteral("SearchText"), QString()));
        if (m_replace != nullptr)
            m_replace->setText(values->ReadString(QStringLiteral("ReplaceText"), QString()));
    }
    // Run once here as well, since a restored text may or may not be empty.
    UpdateButtons();
}

TKxFindDialog::~TKxFindDialog() = default;

QString TKxFindDialog::StoreKey() const {
    return m_kind == Find ? QStringLiteral("FindDialog") : QStringLiteral("ReplaceDialog");
}

QString TKxFindDialog::FindText() const {
    return m_find->text();
}

void TKxFindDialog::SetFindText(const QString& text) {
    m_find->setText(text);
}

QString TKxFindDialog::ReplaceText() const {
    return m_replace != nullptr ? m_replace->text() : QString();
}

void TKxFindDialog::SetReplaceText(const QString& text) {
    if (m_replace != nullptr)
        m_replace->setText(text);
}

TKxSearchOptions TKxFindDialog::Options() const {
    TKxSearchOptions options;
    // Up is not read: the direction is taken from the Down button alone.
    options.down = m_down->isChecked();
    options.matchCase = m_matchCase->isChecked();
    options.wholeWord = m_wholeWord->isChecked();
    return options;
}

void TKxFindDialog::SetOptions(const TKxSearchOptions& options) {
    m_down->setChecked(options.down);
    // Both radio buttons are set explicitly rather than relying on the group to uncheck the other.
    m_up->setChecked(!options.down);
    m_matchCase->setChecked(options.matchCase);
    m_wholeWord->setChecked(options.wholeWord);
}

void TKxFindDialog::UpdateButtons() {
    const bool searchable = !m_find->text().isEmpty();
    m_findNext->setEnabled(searchable);
    // The replace buttons are created together, so checking one covers both.
    if (m_replaceButton != nullptr) {
        m_replaceButton->setEnabled(searchable);
        m_replaceAll->setEnabled(searchable);
    }
}

void TKxFindDialog::NotFound() {
    KxMessageBox(Tr("Text not found: %1").arg(FindText()), svInformation, mb::Ok);
}

bool TKxFindDialog::FindNext() {
    // An empty text returns false without any message; the button is disabled then, but the method
    // can also be called directly.
    if (FindText().isEmpty())
        return false;
    if (m_search.Find(FindText(), Options()))
        return true;
    NotFound();
    return false;
}

bool TKxFindDialog::ReplaceOnce() {
    if (FindText().isEmpty())
        return false;
    const TKxScriptSearch::TReplaced done = m_search.Replace(FindText(), ReplaceText(), Options());
    // The last match replaced is no failure: only a search that found nothing at all says so.
    if (!done.replaced && !done.nextFound)
        NotFound();
    // The answer is whether another match is selected, not whether this call replaced anything.
    return done.nextFound;
}

int TKxFindDialog::ReplaceAll() {
    // No empty-text check and no not-found message here; the count comes from m_search as is.
    return m_search.ReplaceAll(FindText(), ReplaceText(), Options());
}

void TKxFindDialog::closeEvent(QCloseEvent* event) {
    // Position and texts are saved inside the guard, so the close itself and OnClosed still
    // proceed if storing fails.
    KxGuardCall([&] {
        TKxBounds bounds;
        bounds.Left = pos().x();
        bounds.Top = pos().y();
        KxStoreWindowBounds(m_store, StoreKey(), bounds);
        const TKxKeyPathKeeper key(m_store, QStringLiteral("\\") + StoreKey(), true);
        if (const auto values = KxQuery<IKxStringStorage>(m_store)) {
            values->WriteString(QStringLiteral("SearchText"), FindText());
            if (m_replace != nullptr)
                values->WriteString(QStringLiteral("ReplaceText"), ReplaceText());
        }
    });
    QDialog::closeEvent(event);
    // OnClosed runs after the base close handling, once the dialog is closing.
    if (OnClosed)
        OnClosed();
}

} // namespace kx
