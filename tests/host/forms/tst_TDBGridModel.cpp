// The grid's table model over a data set of the real application server on a
// fresh SQLite file with the demo data (company 1's six employees), fetched
// two rows at a time.

#include "BoundDataSet.h"
#include "TDBGridModel.h"
#include "TField.h"

#include <QSignalSpy>
#include <QtTest>
#include <memory>

namespace {

// Checks that TDBGridModel presents the fetched part of a data set as table rows and keeps up with
// it. The query yields six employees in packets of two, so the model starts with two rows and
// grows either through its own fetchMore() or when the data set moves past what is fetched. Tests
// act on one side, the model or m_employees, and read the result on the other. Model rows count
// from 0, records from 1.
const QString kEmployees =
    QStringLiteral("SELECT COD_EMPL, NOM_EMPL FROM BI_EMPLE WHERE COD_EMPR = 1 ORDER BY COD_EMPL");

} // namespace

class tst_TDBGridModel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void rowsAreTheFetchedRecordsAndGrowOnFetchMore();
    void cellsAreTheFieldsDisplayText();
    void titlesAreTheColumnsOrTheFieldsLabel();
    void followsMovesAndFetchesOfTheDataSet();
    void anEditedValueChangesItsRow();
    void closedDataSetHasNoRows();

private:
    QString cell(int row, int column) const { return m_model->index(row, column).data().toString(); }

    std::unique_ptr<BoundDataSet> m_bound;
    // Owned by m_bound, and replaced with it before every test.
    SClientDataSet *m_employees = nullptr;
    std::unique_ptr<TDBGridModel> m_model;
};

void tst_TDBGridModel::init()
{
    m_bound = std::make_unique<BoundDataSet>(kEmployees, 2);
    m_employees = &m_bound->DataSet();
    m_model = std::make_unique<TDBGridModel>();
    // The first column has its own title; the second leaves it empty, so its header comes from the
    // field's label.
    m_model->setColumns({{QStringLiteral("COD_EMPL"), -1, QStringLiteral("Empleado")}, {QStringLiteral("NOM_EMPL"), -1, {}}});
    m_model->setDataSource(m_bound->Source());
}

void tst_TDBGridModel::cleanup()
{
    // The model reads through the source in m_bound, so it is released first.
    m_model.reset();
    m_bound.reset();
}

void tst_TDBGridModel::rowsAreTheFetchedRecordsAndGrowOnFetchMore()
{
    QCOMPARE(m_model->columnCount(), 2);
    QCOMPARE(m_model->rowCount(), 2);
    QVERIFY(m_model->canFetchMore(QModelIndex()));
    m_model->fetchMore(QModelIndex());
    QCOMPARE(m_model->rowCount(), 4);
    m_model->fetchMore(QModelIndex());
    QCOMPARE(m_model->rowCount(), 6);
    // Six rows fill three packets exactly, so this fetch finds nothing to add. The row count stays
    // at 6, and the model then reports the end.
    m_model->fetchMore(QModelIndex());
    QCOMPARE(m_model->rowCount(), 6);
    QVERIFY(!m_model->canFetchMore(QModelIndex()));
}

void tst_TDBGridModel::cellsAreTheFieldsDisplayText()
{
    QCOMPARE(cell(0, 1), QStringLiteral("Lucía"));
    // Row 1 is read while the data set still stands on record 1, so a cell does not depend on the
    // current record.
    QCOMPARE(cell(1, 1), QStringLiteral("Andrés Felipe"));
    // The field's DisplayText() is that of the current record, so the data set must stand on
    // record 2 to compare with row 1.
    m_employees->setRecNo(2);
    QCOMPARE(cell(1, 0), m_employees->FieldByName(QStringLiteral("COD_EMPL"))->DisplayText());
    // Numbers to the right, text to the left.
    QCOMPARE(m_model->index(0, 0).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    QCOMPARE(m_model->index(0, 1).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignLeft | Qt::AlignVCenter));
}

void tst_TDBGridModel::titlesAreTheColumnsOrTheFieldsLabel()
{
    QCOMPARE(m_model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Empleado"));
    QCOMPARE(m_model->headerData(1, Qt::Horizontal).toString(),
             m_employees->FieldByName(QStringLiteral("NOM_EMPL"))->DisplayLabel());
    // A title cut by its column's width shows whole as the column's tooltip.
    for (int column : {0, 1})
        QCOMPARE(m_model->headerData(column, Qt::Horizontal, Qt::ToolTipRole),
                 m_model->headerData(column, Qt::Horizontal));
    m_model->setColumns({{QStringLiteral("NO_EXISTE"), -1, {}}});
    QCOMPARE(m_model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("NO_EXISTE"));
    QVERIFY(!m_model->index(0, 0).data().isValid());
}

void tst_TDBGridModel::followsMovesAndFetchesOfTheDataSet()
{
    QSignalSpy current(m_model.get(), &TDBGridModel::CurrentRowChanged);
    m_employees->Next();
    // takeLast() reads the newest signal and removes it, so the later check cannot pick up this
    // one.
    QCOMPARE(current.takeLast().at(0).toInt(), 1);
    // A move past the fetched rows fetches the rest: the model shows them.
    m_employees->Last();
    QCOMPARE(m_model->rowCount(), 6);
    // The sixth record is row 5.
    QCOMPARE(current.takeLast().at(0).toInt(), 5);
    QCOMPARE(cell(5, 1), QStringLiteral("Sofía"));
}

void tst_TDBGridModel::anEditedValueChangesItsRow()
{
    QSignalSpy changed(m_model.get(), &QAbstractItemModel::dataChanged);
    m_employees->Next();
    m_employees->Edit();
    m_employees->FieldByName(QStringLiteral("NOM_EMPL"))->setAsString(QStringLiteral("Andrés"));
    QVERIFY(!changed.isEmpty());
    // The last signal is the one examined, as the move and the start of the edit may send their
    // own. The change is not posted, yet the model already shows it.
    QCOMPARE(changed.last().at(0).toModelIndex().row(), 1);
    QCOMPARE(cell(1, 1), QStringLiteral("Andrés"));
}

void tst_TDBGridModel::closedDataSetHasNoRows()
{
    m_employees->Close();
    QCOMPARE(m_model->rowCount(), 0);
    QVERIFY(!m_model->canFetchMore(QModelIndex()));
    m_employees->Open();
    // Reopening starts over with the first packet, so two rows are back, not six.
    QCOMPARE(m_model->rowCount(), 2);
    QCOMPARE(cell(0, 1), QStringLiteral("Lucía"));
}

QTEST_MAIN(tst_TDBGridModel)
#include "tst_TDBGridModel.moc"
