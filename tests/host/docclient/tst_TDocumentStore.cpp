// The document store's layout and the checks that keep outside values from
// naming anything outside it: keys, file names, the filing rules' order.

#include "Exception.h"
#include "IntegrarDocumento.h"
#include "SafeFileName.h"
#include "TDocumentKey.h"
#include "TDocumentStore.h"
#include "TFolderFile.h"
#include "TPeticion.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class tst_TDocumentStore : public QObject
{
    Q_OBJECT
private slots:
    void safeFileName_data();
    void safeFileName();
    void keyFromText_data();
    void keyFromText();
    void keyFromPeticion_data();
    void keyFromPeticion();
    void putReplaceRemove();
    void unusableNameRefusedAndNothingWritten();
    void filingRefusals_data();
    void filingRefusals();
    void temporaryFileNeverADocument();
    void failedWriteRemovesLeftovers();
    void replacedDocumentLeftBesideIsNotServed();

private:
    // The fields stand in the order of the folder they produce: company, employee, case and table
    // give 1/123/5/VNmRetce below the root.
    static TDocumentKey key() { return {1, 123, 5, QStringLiteral("VNmRetce")}; }
};

void tst_TDocumentStore::safeFileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("safe");
    QTest::newRow("plain") << "Informe final.pdf" << "Informe final.pdf";
    QTest::newRow("windows folders") << "C:\\Docs\\2024\\cert.pdf" << "cert.pdf";
    QTest::newRow("unix folders") << "/etc/passwd" << "passwd";
    QTest::newRow("unc path") << "\\\\server\\share\\a.doc" << "a.doc";
    QTest::newRow("climbing") << "..\\..\\..\\x.txt" << "x.txt";
    QTest::newRow("drive relative") << "D:carta.odt" << "carta.odt";
    QTest::newRow("control characters") << "a\nb\t\x01.pdf" << "ab.pdf";
    QTest::newRow("blanks trimmed") << "  nota.txt  " << "nota.txt";
    QTest::newRow("hidden kept") << ".perfil" << ".perfil";
    QTest::newRow("accents kept") << "Cesantías ñ.pdf" << "Cesantías ñ.pdf";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("dot") << "." << "";
    QTest::newRow("dot-dot") << ".." << "";
    QTest::newRow("folder only") << "C:\\Docs\\" << "";
    QTest::newRow("dot-dot after folders") << "a/b/.." << "";
    QTest::newRow("only controls") << "\r\n" << "";
    QTest::newRow("a write's temporary name") << ".zelvano-1f3a9c.tmp" << "";
    QTest::newRow("like one, but not one") << ".zelvano-informe.tmp" << ".zelvano-informe.tmp";
}

void tst_TDocumentStore::safeFileName()
{
    QFETCH(QString, name);
    QFETCH(QString, safe);
    QCOMPARE(SafeFileName(name), safe);
}

void tst_TDocumentStore::keyFromText_data()
{
    QTest::addColumn<QString>("empresa");
    QTest::addColumn<QString>("tabla");
    QTest::addColumn<QString>("error"); // empty: accepted
    QTest::newRow("valid") << "1" << "VNmRetce" << "";
    QTest::newRow("largest integer") << "2147483647" << "VNmRetce" << "";
    QTest::newRow("too large") << "2147483648" << "VNmRetce" << "Número de empresa no válido: \"2147483648\".";
    QTest::newRow("negative") << "-1" << "VNmRetce" << "Número de empresa no válido: \"-1\".";
    QTest::newRow("blank number") << " 1" << "VNmRetce" << "Número de empresa no válido: \" 1\".";
    QTest::newRow("missing number") << "" << "VNmRetce" << "Número de empresa no válido: \"\".";
    QTest::newRow("table climbing") << "1" << "../../etc" << "Nombre de tabla no válido: \"../../etc\".";
    QTest::newRow("table with separator") << "1" << "a\\b" << "Nombre de tabla no válido: \"a\\b\".";
    QTest::newRow("table dot-dot") << "1" << ".." << "Nombre de tabla no válido: \"..\".";
    QTest::newRow("table empty") << "1" << "" << "Nombre de tabla no válido: \"\".";
    QTest::newRow("table starting with digit") << "1" << "9x" << "Nombre de tabla no válido: \"9x\".";
    // "$" alone matches before a final line break.
    QTest::newRow("table, final line break") << "1" << "VNmRetce\n" << "Nombre de tabla no válido: \"VNmRetce\n\".";
    QTest::newRow("table, final CR LF") << "1" << "VNmRetce\r\n" << "Nombre de tabla no válido: \"VNmRetce\r\n\".";
    QTest::newRow("table, final tab") << "1" << "VNmRetce\t" << "Nombre de tabla no válido: \"VNmRetce\t\".";
    QTest::newRow("number, final line break") << "1\n" << "VNmRetce" << "Número de empresa no válido: \"1\n\".";
}

void tst_TDocumentStore::keyFromText()
{
    QFETCH(QString, empresa);
    QFETCH(QString, tabla);
    QFETCH(QString, error);
    try {
        // The employee and the case are fixed at valid texts, so a refusal can only come from one
        // of the two columns.
        const TDocumentKey key = TDocumentKey::FromText(empresa, QStringLiteral("123"), QStringLiteral("5"), tabla);
        QVERIFY2(error.isEmpty(), "accepted a value it should refuse");
        QCOMPARE(key.RelativeFolder(), QStringLiteral("%1/123/5/%2").arg(empresa, tabla));
    } catch (const EConvertError &e) {
        // Rows that expect success also fail here if FromText throws, because their expected text
        // is empty and the message is not.
        QCOMPARE(e.Message(), error);
    }
}

void tst_TDocumentStore::keyFromPeticion_data()
{
    QTest::addColumn<int>("caso");
    QTest::addColumn<QString>("tabla");
    QTest::addColumn<QString>("error");
    QTest::newRow("valid") << 5 << "VNmRetce" << "";
    // The case is a signed integer in the request, so a negative one can arrive without any text
    // being parsed. The message quotes it in decimal.
    QTest::newRow("negative case") << -5 << "VNmRetce" << "Número de caso no válido: \"-5\".";
    QTest::newRow("table climbing") << 5 << "../x" << "Nombre de tabla no válido: \"../x\".";
}

void tst_TDocumentStore::keyFromPeticion()
{
    QFETCH(int, caso);
    QFETCH(QString, tabla);
    QFETCH(QString, error);
    TPeticion peticion;
    peticion.Empresa = 1;
    peticion.Empleado = 123;
    peticion.Caso = caso;
    peticion.Tabla = tabla;
    try {
        QCOMPARE(TDocumentKey::FromPeticion(peticion).RelativeFolder(), QStringLiteral("1/123/5/VNmRetce"));
        QVERIFY(error.isEmpty());
    } catch (const EConvertError &e) {
        QCOMPARE(e.Message(), error);
    }
}

void tst_TDocumentStore::putReplaceRemove()
{
    QTemporaryDir root;
    TDocumentStore store = TDocumentStore::ForFolder(root.path());
    // A key with no upload is an ordinary state: the name and the bytes come back empty and
    // nothing is thrown.
    QVERIFY(store.UploadName(key()).isEmpty());
    QVERIFY(store.UploadBytes(key()).isEmpty());

    store.PutUpload(key(), QStringLiteral("C:\\Users\\ana\\primero.pdf"), "uno");
    QCOMPARE(store.UploadFolder(key()), root.path() + QStringLiteral("/1/123/5/VNmRetce"));
    QCOMPARE(store.UploadName(key()), QStringLiteral("primero.pdf"));
    QCOMPARE(store.UploadBytes(key()), QByteArray("uno"));

    // A new upload replaces the old one, whatever its name.
    store.PutUpload(key(), QStringLiteral("segundo.pdf"), "dos");
    // The whole listing is compared, so a leftover primero.pdf would fail the test even if
    // UploadName already gave the new name.
    QCOMPARE(QDir(store.UploadFolder(key())).entryList(QDir::Files), QStringList{QStringLiteral("segundo.pdf")});
    QCOMPARE(store.UploadBytes(key()), QByteArray("dos"));

    store.FileIntegration(key(), QStringLiteral("segundo.pdf"), "dos");
    QCOMPARE(store.IntegrationFolder(key()), root.path() + QStringLiteral("/integracion/1/123/5/VNmRetce"));
    QVERIFY(QFile::exists(store.IntegrationFolder(key()) + QStringLiteral("/segundo.pdf")));

    // The result tells whether there was something to remove: true this time, false on the second
    // call below, which finds the upload gone.
    QVERIFY(store.RemoveUpload(key()));
    QVERIFY(store.UploadName(key()).isEmpty());
    QVERIFY(!store.RemoveUpload(key()));
    // The filed copy is not the upload: it stays.
    QVERIFY(QFile::exists(store.IntegrationFolder(key()) + QStringLiteral("/segundo.pdf")));
}

void tst_TDocumentStore::unusableNameRefusedAndNothingWritten()
{
    QTemporaryDir root;
    TDocumentStore store = TDocumentStore::ForFolder(root.path());
    store.PutUpload(key(), QStringLiteral("bueno.pdf"), "bueno");
    // One name of each unusable kind: dot-dot, a folder with nothing after it, and a null string,
    // which the message shows as "".
    for (const QString &name : {QStringLiteral(".."), QStringLiteral("a/"), QString()}) {
        try {
            // The key already holds bueno.pdf, so the name has to be checked before the old upload
            // is cleared. In the other order a refused call would lose the earlier document.
            store.PutUpload(key(), name, "malo");
            QFAIL(qPrintable(QStringLiteral("accepted the name \"%1\"").arg(name)));
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), QStringLiteral("Nombre de archivo no válido: \"%1\".").arg(name));
        }
    }
    QCOMPARE(store.UploadName(key()), QStringLiteral("bueno.pdf"));
    QCOMPARE(store.UploadBytes(key()), QByteArray("bueno"));
}

// Refusals that come before the logon: an empty document and missing
// credentials. (The logon itself is covered with PAM in tst_THTTPrioClientObject.)
void tst_TDocumentStore::filingRefusals_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("usuario");
    QTest::addColumn<QString>("clave");
    QTest::addColumn<QString>("mensaje");
    // Each row has a single fault, so its message shows which check answered: the first has both
    // credentials, the other two have bytes.
    QTest::newRow("empty document") << QByteArray() << "jperez" << "x" << "El documento a integrar está vacío.";
    QTest::newRow("no user") << QByteArray("pdf") << "" << "x" << "No se recibieron las credenciales de Windows del usuario.";
    QTest::newRow("no password") << QByteArray("pdf") << "jperez" << "" << "No se recibieron las credenciales de Windows del usuario.";
}

void tst_TDocumentStore::filingRefusals()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, usuario);
    QFETCH(QString, clave);
    QFETCH(QString, mensaje);
    QTemporaryDir root;
    TDocumentStore store = TDocumentStore::ForFolder(root.path());
    // With an upload in place, the refusal cannot be the one for a request that has no document.
    store.PutUpload(key(), QStringLiteral("doc.pdf"), "pdf");
    TPeticion peticion;
    peticion.Empresa = 1;
    peticion.Empleado = 123;
    peticion.Caso = 5;
    peticion.Tabla = QStringLiteral("VNmRetce");
    peticion.Usuario = usuario;
    peticion.Clave = clave;
    const TRespuesta respuesta = IntegrarDocumento(store, peticion, bytes, TLogonSettings());
    QCOMPARE(respuesta.HayError, 1);
    QCOMPARE(respuesta.Mensaje, mensaje);
    // The folder itself must be absent, not just the file, so the refusal has to come before any
    // folder is created.
    QVERIFY(!QDir(store.IntegrationFolder(key())).exists());
}

// What a writer killed midway leaves (TFolderFile's temporary name, part of
// the bytes) is neither named, served nor counted, and goes with the sweep.
void tst_TDocumentStore::temporaryFileNeverADocument()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    TDocumentStore store = TDocumentStore::ForFolder(root.path());
    const QString folder = store.UploadFolder(key());
    QVERIFY(QDir().mkpath(folder));
    QFile partial(folder + QStringLiteral("/.zelvano-9a0b1c2d3e4f5a6b.tmp"));
    QVERIFY(partial.open(QIODevice::WriteOnly) && partial.write("MITAD-DEL-") == 10);
    partial.close();
    QCOMPARE(store.UploadName(key()), QString());
    QCOMPARE(store.UploadBytes(key()), QByteArray());

    store.PutUpload(key(), QStringLiteral("cert.pdf"), "COMPLETO");
    QVERIFY(partial.open(QIODevice::WriteOnly) && partial.write("MITAD-DEL-") == 10);
    partial.close();
    QCOMPARE(store.UploadName(key()), QStringLiteral("cert.pdf"));
    QCOMPARE(store.UploadBytes(key()), QByteArray("COMPLETO"));

    const QString filedLeftover = store.IntegrationFolder(key()) + QStringLiteral("/.zelvano-77.tmp");
    QVERIFY(QDir().mkpath(store.IntegrationFolder(key())));
    QFile filing(filedLeftover);
    QVERIFY(filing.open(QIODevice::WriteOnly) && filing.write("x") == 1);
    filing.close();
    store.RemoveLeftovers();
    QVERIFY(!partial.exists());
    QVERIFY(!QFileInfo::exists(filedLeftover));
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("cert.pdf")});

    // Deleting a folder that holds only a leftover deletes no document.
    QCOMPARE(store.RemoveUpload(key()), true);
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(partial.open(QIODevice::WriteOnly) && partial.write("MITAD-DEL-") == 10);
    partial.close();
    QCOMPARE(store.RemoveUpload(key()), false);
    QVERIFY(!partial.exists());
}

// A write that fails (a folder stands under the document's name) takes the
// leftover of an earlier killed writer with it, and keeps the document.
void tst_TDocumentStore::failedWriteRemovesLeftovers()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    TDocumentStore store = TDocumentStore::ForFolder(root.path());
    store.PutUpload(key(), QStringLiteral("cert.pdf"), "COMPLETO");
    const QString folder = store.UploadFolder(key());
    QVERIFY(QDir(folder).mkdir(QStringLiteral("carpeta.pdf")));
    QFile leftover(folder + QStringLiteral("/.zelvano-abc123.tmp"));
    QVERIFY(leftover.open(QIODevice::WriteOnly) && leftover.write("MITAD") == 5);
    leftover.close();
    QVERIFY_THROWS_EXCEPTION(EInOutError, store.PutUpload(key(), QStringLiteral("carpeta.pdf"), "NUEVO"));
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("cert.pdf")});
    QCOMPARE(store.UploadBytes(key()), QByteArray("COMPLETO"));
}

// A put of another name killed after its file was renamed into place and
// before the one it replaces was removed (its write is TFolderFile's, the
// removal never came): the new document is whole, and it is the one named
// and served, though the old one comes first by name.
void tst_TDocumentStore::replacedDocumentLeftBesideIsNotServed()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    TDocumentStore store = TDocumentStore::ForFolder(root.path());
    store.PutUpload(key(), QStringLiteral("alfa.pdf"), "ANTERIOR");
    const QString folder = store.UploadFolder(key());
    TFolderFile::WriteWhole(folder + QStringLiteral("/zeta.pdf"), "NUEVO");
    QCOMPARE(QDir(folder).entryList(QDir::Files), (QStringList{QStringLiteral("alfa.pdf"), QStringLiteral("zeta.pdf")}));
    QCOMPARE(store.UploadName(key()), QStringLiteral("zeta.pdf"));
    QCOMPARE(store.UploadBytes(key()), QByteArray("NUEVO"));
}

QTEST_GUILESS_MAIN(tst_TDocumentStore)
#include "tst_TDocumentStore.moc"
