#include "TVNavegador.h"

#include "SClientDataSet.h"
#include "TApplication.h"
#include "TDataSource.h"

#include <QScopeGuard>
#include <QToolButton>

namespace {

struct TButtonItem
{
    TNavigateBtn button;
    const char *name;
    const char *glyph;
    const char *hint;
};

// The row position matters: it is the place from left to right and the index into m_buttons and
// the hints. Glyphs and hints hold characters outside Latin-1, so they are read as UTF-8.
const TButtonItem kButtons[TVNavegador::kButtonCount] = {
    {nbFirst, "nbFirst", "|◀", "Primer registro"},
    {nbPrior, "nbPrior", "◀", "Registro anterior"},
    {nbNext, "nbNext", "▶", "Registro siguiente"},
    {nbLast, "nbLast", "▶|", "Último registro"},
    {nbInsert, "nbInsert", "+", "Insertar registro"},
    {nbDelete, "nbDelete", "−", "Borrar registro"},
    {nbEdit, "nbEdit", "▲", "Editar registro"},
    {nbPost, "nbPost", "✓", "Guardar cambios"},
    {nbCancel, "nbCancel", "✗", "Cancelar cambios"},
    {nbRefresh, "nbRefresh", "↻", "Refrescar datos"},
};

} // namespace

TButtonSet TVNavegador::AllButtons()
{
    TButtonSet all;
    for (const TButtonItem &item : kButtons)
        all |= item.button;
    return all;
}

TVNavegador::TVNavegador(QWidget *parent) : QWidget(parent), m_visible(AllButtons())
{
    for (int i = 0; i < kButtonCount; ++i) {
        auto *button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(kButtons[i].name));
        button->setText(QString::fromUtf8(kButtons[i].glyph));
        button->setToolTip(QString::fromUtf8(kButtons[i].hint));
        button->setAutoRaise(false);
        // A click leaves the focus in the control being edited, so that control's focus-out
        // handling does not run; text still pending there is written when the data set posts.
        button->setFocusPolicy(Qt::NoFocus);
        const TNavigateBtn which = kButtons[i].button;
        connect(button, &QToolButton::clicked, this,
                [this, which] { TApplication::Guarded([this, which] { BtnClick(which); }); });
        m_buttons[i] = button;
    }
    resize(240, 25);
    // A widget not yet shown gets its resize event only on showing, so the buttons are placed here
    // explicitly.
    placeButtons();
    updateButtons();
}

TVNavegador::~TVNavegador() = default;

void TVNavegador::setDataSource(TDataSource *source)
{
    for (const QMetaObject::Connection &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_source = source;
    if (source) {
        // A change of one field moves nothing.
        m_connections << connect(source, &TDataSource::DataChange, this, [this](TField *field) {
            if (!field)
                updateButtons();
        });
        m_connections << connect(source, &TDataSource::StateChange, this, [this] { updateButtons(); });
    }
    updateButtons();
}

void TVNavegador::SetVisibleButtons(TButtonSet buttons)
{
    m_visible = buttons;
    placeButtons();
}

void TVNavegador::SetHints(const QStringList &hints)
{
    m_hints = hints;
    // Hints go by table position, hidden buttons included. A short list leaves the remaining
    // buttons their default hint, while an empty string in the list clears one.
    for (int i = 0; i < kButtonCount; ++i)
        m_buttons[i]->setToolTip(i < hints.size() ? hints[i] : QString::fromUtf8(kButtons[i].hint));
}

QToolButton *TVNavegador::Button(TNavigateBtn button) const
{
    for (int i = 0; i < kButtonCount; ++i)
        if (kButtons[i].button == button)
            return m_buttons[i];
    return nullptr;
}

// Exceptions from the data set pass through to the caller; for a click that is the Guarded()
// wrapper set up in the constructor.
void TVNavegador::BtnClick(TNavigateBtn button)
{
    SClientDataSet *dataSet = m_source ? m_source->DataSet() : nullptr;
    if (!dataSet || !dataSet->Active())
        return;
    // A move can fail after the record changed (its after-scroll handler):
    // the buttons show where the data set is, on every way out.
    auto update = qScopeGuard([this] { updateButtons(); });
    switch (button) {
    case nbFirst:
        dataSet->First();
        break;
    case nbPrior:
        dataSet->Prior();
        break;
    case nbNext:
        dataSet->Next();
        break;
    case nbLast:
        dataSet->Last();
        break;
    case nbEdit:
        dataSet->Edit();
        break;
    case nbPost:
        dataSet->Post();
        break;
    case nbCancel:
        dataSet->Cancel();
        break;
    case nbRefresh:
        // A handler replaces the default of closing and opening again; it does not run in addition
        // to it.
        if (OnRefresh) {
            OnRefresh();
        } else {
            dataSet->Close();
            dataSet->Open();
        }
        break;
    case nbInsert:
    case nbDelete:
        break;
    }
}

void TVNavegador::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeButtons();
}

void TVNavegador::placeButtons()
{
    QList<QToolButton *> shown;
    for (int i = 0; i < kButtonCount; ++i) {
        const bool visible = m_visible.testFlag(kButtons[i].button);
        m_buttons[i]->setVisible(visible);
        if (visible)
            shown << m_buttons[i];
    }
    // With every button hidden the division below would be by zero.
    if (shown.isEmpty())
        return;
    const int count = int(shown.size());
    // Whole pixels only, with the remainder split between both ends: 7 buttons in a width of 240
    // get 34 each, which is 238, and start at 1.
    const int each = width() / count;
    int left = (width() - each * count) / 2;
    for (QToolButton *button : std::as_const(shown)) {
        button->setGeometry(left, 0, each, height());
        left += each;
    }
}

void TVNavegador::updateButtons()
{
    // A disabled source counts as having no data set, which disables all the buttons.
    const SClientDataSet *dataSet = m_source && m_source->Enabled() ? m_source->DataSet() : nullptr;
    const bool active = dataSet && dataSet->Active() && !dataSet->IsEmpty();
    const bool editing = active && dataSet->State() == dsEdit;
    const bool canBack = active && dataSet->RecNo() > 1;
    // On the last fetched record, say 50 of 50, moving forward stays possible while more can be
    // fetched.
    const bool canForward = active && (dataSet->RecNo() < dataSet->FetchedCount() || dataSet->CanFetchMore());
    Button(nbFirst)->setEnabled(canBack);
    Button(nbPrior)->setEnabled(canBack);
    Button(nbNext)->setEnabled(canForward);
    Button(nbLast)->setEnabled(canForward);
    Button(nbInsert)->setEnabled(false);
    Button(nbDelete)->setEnabled(false);
    Button(nbEdit)->setEnabled(active && !editing);
    Button(nbPost)->setEnabled(editing);
    Button(nbCancel)->setEnabled(editing);
    // Needs only an open data set, not a record, so an empty result can be refreshed too.
    Button(nbRefresh)->setEnabled(dataSet && dataSet->Active());
}
