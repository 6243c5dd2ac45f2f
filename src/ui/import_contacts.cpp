/*
 * Imports a contact file in steps driven by asynchronous host calls: choosing a file calls
 * ReadFile, whose answer shows the file's details and column mapping and starts PlanImport; the
 * plan's answer fills the report and the same-number choice; Import reports progress and its
 * outcome. file_, plan_, importing_ and done_ decide through Ready whether the import button is
 * enabled. The window is deleted when closed, so every answer first checks a QPointer to it and
 * does nothing once it is gone.
 */
#include "ui/import_contacts.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ui/dialog_rules.h"
#include "ui/file_chooser.h"
#include "ui/qt_text.h"

namespace tvk {
namespace {

// The roles each spreadsheet column's combo box offers, in this order, ignoring first.
constexpr ColumnRole kRoles[] = {ColumnRole::kIgnore,    ColumnRole::kName,       ColumnRole::kFamilyName,
                                 ColumnRole::kGivenName, ColumnRole::kMiddleName, ColumnRole::kPhone,
                                 ColumnRole::kEmail,     ColumnRole::kCompany,    ColumnRole::kAddress,
                                 ColumnRole::kNote};

// How the report names each kind of row.
QString VerdictLabel(Verdict v) {
    // A value outside the listed verdicts gets an empty label.
    switch (v) {
        case Verdict::kNew:
            return QStringLiteral("新联系人");
        case Verdict::kSameContact:
            return QStringLiteral("已在通讯录（跳过）");
        case Verdict::kSameNumberOtherName:
            return QStringLiteral("同一号码、不同姓名");
        case Verdict::kInvalidNumber:
            return QStringLiteral("号码无效（跳过）");
        case Verdict::kNoNumber:
            return QStringLiteral("没有号码（跳过）");
        case Verdict::kRepeatedInFile:
            return QStringLiteral("文件内重复（跳过）");
    }
    return {};
}

// The rows of the report list: every contact that is not simply new. Beyond this many the list
// says how many more there are (the counts above it are whole).
constexpr int kListedItems = 1000;

}  // namespace

CImportContacts::CImportContacts(ContactImportHost& host, const QString& documents, QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Window), host_(host), documents_(documents) {
    setObjectName(QStringLiteral("CImportContacts"));
    setWindowTitle(QStringLiteral("导入联系人文件"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(640, 640);
    auto* layout = new QVBoxLayout(this);

    path_ = new QLineEdit(this);
    path_->setObjectName(QStringLiteral("editImportPath"));
    // The path is only ever set from the file chooser.
    path_->setReadOnly(true);
    path_->setPlaceholderText(QStringLiteral("vCard（.vcf）、CSV（.csv）或 Excel（.xlsx）文件"));
    auto* choose = new QPushButton(QStringLiteral("选择文件…"), this);
    choose->setObjectName(QStringLiteral("btnChooseFile"));
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(path_, 1);
    fileRow->addWidget(choose);
    layout->addLayout(fileRow);

    fileInfo_ = new QLabel(this);
    fileInfo_->setObjectName(QStringLiteral("labelFileInfo"));
    fileInfo_->setWordWrap(true);
    layout->addWidget(fileInfo_);

    mapping_ = new QTableWidget(0, 3, this);
    mapping_->setObjectName(QStringLiteral("tableMapping"));
    mapping_->setHorizontalHeaderLabels(
        {QStringLiteral("列标题"), QStringLiteral("第一行"), QStringLiteral("导入为")});
    mapping_->verticalHeader()->hide();
    mapping_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mapping_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // The mapping table shows only once a file with columns is read.
    mapping_->hide();
    layout->addWidget(mapping_, 1);

    report_ = new QLabel(this);
    report_->setObjectName(QStringLiteral("labelReport"));
    report_->setWordWrap(true);
    layout->addWidget(report_);
    items_ = new QListWidget(this);
    items_->setObjectName(QStringLiteral("listReportItems"));
    layout->addWidget(items_, 1);

    choiceRow_ = new QWidget(this);
    choiceRow_->setObjectName(QStringLiteral("panelSameNumber"));
    auto* choiceLayout = new QHBoxLayout(choiceRow_);
    choiceLayout->setContentsMargins(0, 0, 0, 0);
    choiceLayout->addWidget(new QLabel(QStringLiteral("同一号码、不同姓名时："), choiceRow_));
    // Button ids 0, 1 and 2 follow the order of choices and are what Choice maps to skip, add and
    // update.
    choice_ = new QButtonGroup(this);
    const std::pair<const char*, QString> choices[] = {
        {"radioSkip", QStringLiteral("跳过")},
        {"radioAdd", QStringLiteral("另外添加")},
        {"radioUpdate", QStringLiteral("更新通讯录中的联系人")}};
    int id = 0;
    for (const auto& [name, text] : choices) {
        auto* radio = new QRadioButton(text, choiceRow_);
        radio->setObjectName(QString::fromLatin1(name));
        choice_->addButton(radio, id++);
        choiceLayout->addWidget(radio);
    }
    // Skipping is the default.
    choice_->button(0)->setChecked(true);
    choiceLayout->addStretch();
    choiceRow_->hide();
    layout->addWidget(choiceRow_);

    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("progressImport"));
    progress_->hide();
    layout->addWidget(progress_);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("labelStatus"));
    status_->setWordWrap(true);
    layout->addWidget(status_);

    import_ = new QPushButton(QStringLiteral("导入"), this);
    import_->setObjectName(QStringLiteral("btnImport"));
    // Disabled until a plan exists that would add or update something.
    import_->setEnabled(false);
    import_->setDefault(true);
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(import_);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    connect(choose, &QPushButton::clicked, this, [this] {
        const QString path =
            ChooseFileToOpen(this, documents_, QStringLiteral("选择联系人文件"),
                             QStringLiteral("联系人文件 (*.vcf *.csv *.xlsx *.xls);;全部文件 (*)"));
        if (!path.isEmpty())
            LoadFile(path);
    });
    // A new choice only recounts the existing plan; no new plan is asked for.
    connect(choice_, &QButtonGroup::idClicked, this, [this] { ShowPlan(); });
    connect(import_, &QPushButton::clicked, this, &CImportContacts::StartImport);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    ApplyDialogRules(this);
}

CImportContacts::~CImportContacts() = default;

void CImportContacts::SetStatus(const QString& text, bool error) {
    status_->setText(text);
    // The "error" property is set and the style unpolished and polished again so that style rules
    // keyed on that property take effect at once.
    status_->setProperty("error", error);
    status_->style()->unpolish(status_);
    status_->style()->polish(status_);
}

void CImportContacts::LoadFile(const QString& path) {
    // Ignored while an import runs, so the plan being imported stays.
    if (importing_)
        return;
    path_->setText(path);
    // Everything from the previous file is cleared, including done_, so the import button can work
    // again for the new one.
    file_.reset();
    plan_.reset();
    done_ = false;
    import_->setEnabled(false);
    mapping_->hide();
    choiceRow_->hide();
    report_->clear();
    items_->clear();
    fileInfo_->clear();
    SetStatus(QStringLiteral("正在读取文件…"), false);
    // The window may be closed before an answer comes: the answer then finds nobody to show it.
    host_.ReadFile(path.toStdString(), [self = QPointer<CImportContacts>(this),
                                        this](Result<std::shared_ptr<const ContactFile>> read) {
        // `this` is used only after self proved the window still exists.
        if (!self)
            return;
        if (!read) {
            SetStatus(QStringLiteral("无法读取这个文件：") + QString::fromStdString(read.error()), true);
            return;
        }
        file_ = std::move(*read);
        ShowFile();
        // Every file read is followed at once by a plan made with the mapping guessed for it.
        Replan();
    });
}

void CImportContacts::ShowFile() {
    QString info = QStringLiteral("%1，%2 条记录")
                       .arg(QString::fromLatin1(FormatName(file_->format)))
                       .arg(file_->records);
    if (!file_->encoding.empty())
        info += QStringLiteral("，编码 ") + QString::fromStdString(file_->encoding);
    for (const std::string& problem : file_->problems)
        info += QStringLiteral("\n") + QString::fromStdString(problem);
    fileInfo_->setText(info);
    // A vCard has no columns; any other format shows one table row per header column.
    const bool spreadsheet = file_->format != ContactFileFormat::kVCard;
    mapping_->setVisible(spreadsheet);
    if (!spreadsheet)
        return;
    const int columns = static_cast<int>(file_->header.size());
    mapping_->setRowCount(columns);
    for (int c = 0; c < columns; ++c) {
        const auto i = static_cast<size_t>(c);
        mapping_->setItem(c, 0, new QTableWidgetItem(ToQ(file_->header[i])));
        // The sample is the first data row's cell, empty when there are no rows or that row is
        // shorter than the header.
        const QString sample =
            !file_->rows.empty() && i < file_->rows.front().size() ? ToQ(file_->rows.front()[i]) : QString();
        mapping_->setItem(c, 1, new QTableWidgetItem(sample));
        auto* role = new QComboBox(mapping_);
        role->setObjectName(QStringLiteral("comboRole%1").arg(c + 1));
        for (ColumnRole r : kRoles)
            role->addItem(ToQ(RoleLabel(r)), static_cast<int>(r));
        // A column beyond the guessed mapping starts as ignored.
        const ColumnRole guessed = i < file_->mapping.size() ? file_->mapping[i] : ColumnRole::kIgnore;
        role->setCurrentIndex(role->findData(static_cast<int>(guessed)));
        // Each change of a column's role asks for a new plan.
        connect(role, &QComboBox::currentIndexChanged, this, [this] { Replan(); });
        mapping_->setCellWidget(c, 2, role);
    }
}

ColumnMapping CImportContacts::Mapping() const {
    ColumnMapping mapping;
    for (int c = 0; c < mapping_->rowCount(); ++c) {
        // A row without a combo box counts as ignored.
        auto* role = qobject_cast<QComboBox*>(mapping_->cellWidget(c, 2));
        mapping.push_back(role ? static_cast<ColumnRole>(role->currentData().toInt()) : ColumnRole::kIgnore);
    }
    return mapping;
}

void CImportContacts::Replan() {
    if (!file_ || importing_)
        return;
    plan_.reset();
    import_->setEnabled(false);
    SetStatus(QStringLiteral("正在和通讯录比对…"), false);
    // A vCard needs no mapping, so an empty one is sent.
    host_.PlanImport(
        file_, file_->format == ContactFileFormat::kVCard ? ColumnMapping{} : Mapping(),
        [self = QPointer<CImportContacts>(this), this](Result<std::shared_ptr<const ImportPlan>> planned) {
            if (!self)
                return;
            if (!planned) {
                SetStatus(QStringLiteral("无法读取通讯录：") + QString::fromStdString(planned.error()), true);
                return;
            }
            plan_ = std::move(*planned);
            SetStatus({}, false);
            ShowPlan();
        });
}

SameNumberChoice CImportContacts::Choice() const {
    // An id other than 1 or 2, including -1 with nothing checked, means skip.
    switch (choice_->checkedId()) {
        case 1:
            return SameNumberChoice::kAdd;
        case 2:
            return SameNumberChoice::kUpdate;
        default:
            return SameNumberChoice::kSkip;
    }
}

bool CImportContacts::Ready() const {
    // An import needs a plan, no import running, none completed for this file, and at least one
    // contact to add or update under the current choice; a file whose contacts are all in the book
    // already gives 0 + 0 and the button stays off.
    return plan_ && !importing_ && !done_ && plan_->ToAdd(Choice()) + plan_->ToUpdate(Choice()) > 0;
}

void CImportContacts::ShowPlan() {
    if (!plan_)
        return;
    QStringList counts;
    for (Verdict v : {Verdict::kNew, Verdict::kSameContact, Verdict::kSameNumberOtherName,
                      Verdict::kInvalidNumber, Verdict::kNoNumber, Verdict::kRepeatedInFile})
        counts << QStringLiteral("%1 %2").arg(VerdictLabel(v)).arg(plan_->Count(v));
    const SameNumberChoice choice = Choice();
    report_->setText(QStringLiteral("%1 人，%2 个号码：").arg(plan_->people).arg(plan_->items.size()) +
                     counts.join(QStringLiteral("，")) +
                     QStringLiteral("。\n将新增 %1 个，更新 %2 个。")
                         .arg(plan_->ToAdd(choice))
                         .arg(plan_->ToUpdate(choice)));
    // The same-number choice shows only when the plan has such contacts.
    choiceRow_->setVisible(plan_->Count(Verdict::kSameNumberOtherName) > 0);
    items_->clear();
    // New contacts are never listed; with 1500 other items the list shows 1000 of them and then
    // "……另有 500 条".
    int listed = 0, left = 0;
    for (const PlannedContact& item : plan_->items) {
        if (item.verdict == Verdict::kNew)
            continue;
        if (listed == kListedItems) {
            ++left;
            continue;
        }
        QString text =
            QStringLiteral("%1：%2 %3").arg(VerdictLabel(item.verdict), ToQ(item.name), ToQ(item.phone));
        if (item.verdict == Verdict::kSameNumberOtherName)
            text += QStringLiteral("（通讯录中为 %1）").arg(ToQ(item.inBook.name));
        items_->addItem(text);
        ++listed;
    }
    if (left > 0)
        items_->addItem(QStringLiteral("……另有 %1 条").arg(left));
    import_->setEnabled(Ready());
}

void CImportContacts::StartImport() {
    if (!Ready())
        return;
    // importing_ is set before the call, so LoadFile and Replan are ignored until the outcome
    // comes.
    importing_ = true;
    import_->setEnabled(false);
    mapping_->setEnabled(false);
    choiceRow_->setEnabled(false);
    // A 0 to 0 range shows a busy bar until the first progress report sets the real range.
    progress_->setRange(0, 0);
    progress_->show();
    SetStatus(QStringLiteral("正在导入…"), false);
    host_.Import(
        plan_, Choice(),
        [self = QPointer<CImportContacts>(this), this](size_t done, size_t total) {
            if (!self)
                return;
            progress_->setRange(0, static_cast<int>(total));
            progress_->setValue(static_cast<int>(done));
        },
        [self = QPointer<CImportContacts>(this), this](Result<ImportOutcome> outcome) {
            if (!self)
                return;  // closed meanwhile: the import went on, and the pages show it
            importing_ = false;
            mapping_->setEnabled(true);
            choiceRow_->setEnabled(true);
            progress_->hide();
            if (!outcome) {
                // Nothing was written: the plan stays, and the user may try again.
                SetStatus(QStringLiteral("导入失败，没有写入任何联系人：") +
                              QString::fromStdString(outcome.error()),
                          true);
                // The plan is kept and done_ stays false, so Ready enables the button again for a
                // retry.
                import_->setEnabled(Ready());
                emit imported(false);
                return;
            }
            // done_ stays set until another file is loaded, so neither a new choice nor a new
            // mapping enables the import button again.
            done_ = true;
            QString text = QStringLiteral("导入完成：新增 %1 个，更新 %2 个。")
                               .arg(outcome->added)
                               .arg(outcome->updated);
            // Pictures that were left out are added to the summary only when there are any.
            if (outcome->picturesLeftOut > 0)
                text += QStringLiteral("%1 张头像过大或无法保存，未导入。").arg(outcome->picturesLeftOut);
            SetStatus(text, false);
            emit imported(true);
        });
}

}  // namespace tvk
