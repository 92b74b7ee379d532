#pragma once

// The framework's navigator: a row of buttons that move the data set behind
// a data source (first, prior, next, last) and drive its editing (edit,
// post, cancel, refresh). VisibleButtons chooses the buttons shown; they
// share the navigator's width. Buttons enable as the data set allows: no
// moving back from the first record or on past the last, no post without an
// edit. The data sets of the framework take no insertions or deletions
// through a navigator, so those two buttons never enable.

#include "VelborFormsExport.h"

#include "SClientDataSet.h"
#include "TDataSource.h"

#include <QFlags>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

class QToolButton;

enum TNavigateBtn {
    nbFirst = 0x001,
    nbPrior = 0x002,
    nbNext = 0x004,
    nbLast = 0x008,
    nbInsert = 0x010,
    nbDelete = 0x020,
    nbEdit = 0x040,
    nbPost = 0x080,
    nbCancel = 0x100,
    nbRefresh = 0x200,
};
Q_DECLARE_FLAGS(TButtonSet, TNavigateBtn)
Q_DECLARE_OPERATORS_FOR_FLAGS(TButtonSet)

class VELBORFORMS_EXPORT TVNavegador : public QWidget
{
    Q_OBJECT
public:
    explicit TVNavegador(QWidget *parent = nullptr);
    ~TVNavegador() override;

    static constexpr int kButtonCount = 10;
    static TButtonSet AllButtons();

    TDataSource *DataSource() const { return m_source; }
    void setDataSource(TDataSource *source);
    TButtonSet VisibleButtons() const { return m_visible; }
    void SetVisibleButtons(TButtonSet buttons);
    // One hint per button, in button order; an empty list keeps the default hints.
    void SetHints(const QStringList &hints);
    const QStringList &Hints() const { return m_hints; }

    // The button, shown or not.
    QToolButton *Button(TNavigateBtn button) const;
    // Does what the button does; errors propagate.
    void BtnClick(TNavigateBtn button);
    // The refresh button's action (a re-query of the form); none: reopen.
    std::function<void()> OnRefresh;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeButtons();
    void updateButtons();

    QPointer<TDataSource> m_source;
    QList<QMetaObject::Connection> m_connections;
    QToolButton *m_buttons[kButtonCount] = {};
    TButtonSet m_visible;
    QStringList m_hints;
};
