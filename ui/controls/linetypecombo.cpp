/*
 * Runs the combo box of rule types and the hatch control's use of it. Rows carry an entry with a
 * type; plain types are codes, while types from kNamed up stand for a rule known by its text.
 * Selecting through RememberSelection spreads the choice to three places: the view's remembered
 * row, the design's pending rule and last rule for the layer's kind, and the application's current
 * type. Text searches go through an index that follows the combo's model by its signals. A
 * delegate paints each name with a sample beside it, reading the same entries that the list code
 * fills.
 */
#include "ui/controls/linetypecombo.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QComboBox>
#include <QHash>
#include <QPointer>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QStyledItemDelegate>

#include "app/cadview.h"
#include "app/desdoc.h"
#include "app/kmapp.h"
#include "app/mainframe.h"
#include "core/lang/message.h"
#include "core/style/ruledefs.h"
#include "core/mfg/loops.h"
#include "iface/docvars.h"
#include "iface/overlays.h"
#include "iface/plotstyles.h"
#include "iface/ruletypes.h"
#include "iface/screen.h"
#include "platform/base/codepage.h"
#include "platform/qt/ownerlists.h"
#include "platform/qt/qtdc.h"
#include "ui/common/util/ruletypelist.h"

#include "platform/base/resources.h"
#include "ui/common/util/ruletypes.h"
#include "ui/common/util/texthelpers.h"

// A copy of the model's top-level display texts by row. The signal handlers keep it in step where
// they can and otherwise set stale, which makes the next search read all rows again.
struct CLineTypeComboBox::TextIndex {
  // Becomes null when the model is destroyed, so a new model that happens to get the same address
  // is not taken for the old one.
  QPointer<QAbstractItemModel> model;
  // The model's signals end with it.
  std::unique_ptr<QObject> listener;
  CTextRowIndex rows;
  int column = 0;
  // While this is set the handlers leave rows alone, since all of it will be read again anyway.
  bool stale = true;
};

// Defined here, after TextIndex is complete, because the unique_ptr member in the header sees only
// its forward declaration and could not destroy it there.
CLineTypeComboBox::CLineTypeComboBox() = default;
CLineTypeComboBox::~CLineTypeComboBox() = default;

namespace {

// The key of a text as the model holds it: what it reads back once made a
// QString (bytes that are no UTF-8 read back as replacements).
std::string modelkey(const std::string& text) {
  // Pure ASCII survives the round trip unchanged and skips it. A lone byte 0xFF reads back as the
  // three bytes EF BF BD, so searching with the raw byte would miss the row that shows it.
  for (const char ch : text)
    if (static_cast<unsigned char>(ch) >= 0x80) return QString::fromStdString(text).toStdString();
  return text;
}

}  // namespace

// Checks that the index still belongs to the combo's present model and column, hooks up new
// signals if not, then reads all rows if stale. Reading is thus put off until a search needs it,
// however many changes came before.
CLineTypeComboBox::TextIndex& CLineTypeComboBox::textindex() const {
  if (textindex_ == nullptr) textindex_ = std::make_unique<TextIndex>();
  TextIndex& index = *textindex_;
  const auto* c = qobject_cast<const QComboBox*>(widget());
  QAbstractItemModel* model = c != nullptr ? c->model() : nullptr;
  if (c == nullptr || index.model != model || index.listener == nullptr || c->modelColumn() != index.column ||
      c->rootModelIndex().isValid()) {
    // Replacing the listener destroys the old one, and Qt drops the connections made with it as
    // context. Without this, handlers of the former model would go on changing rows.
    index.listener = std::make_unique<QObject>();
    index.model = model;
    index.column = c != nullptr ? c->modelColumn() : 0;
    index.stale = true;
    if (model != nullptr && !c->rootModelIndex().isValid()) {
      QObject* l = index.listener.get();
      // The handlers keep this raw pointer. It stays good because the listener is a member of the
      // same TextIndex and the connections end with it.
      TextIndex* ix = &index;
      auto textof = [ix](int row) {
        return ix->model->data(ix->model->index(row, ix->column), Qt::DisplayRole).toString().toStdString();
      };
      QObject::connect(model, &QAbstractItemModel::rowsInserted, l, [ix, textof](const QModelIndex& parent, int first, int last) {
        if (parent.isValid() || ix->stale) return;
        // An insertion beyond the end means the copy has fallen out of step: with 5 rows held,
        // first = 7 would leave a gap, so everything is read again.
        if (first > ix->rows.Rows()) ix->stale = true;
        for (int row = first; row <= last && !ix->stale; ++row) ix->rows.Insert(row, textof(row));
      });
      QObject::connect(model, &QAbstractItemModel::rowsRemoved, l, [ix](const QModelIndex& parent, int first, int last) {
        if (parent.isValid() || ix->stale) return;
        if (last >= ix->rows.Rows()) ix->stale = true;
        if (first == 0 && last == ix->rows.Rows() - 1) ix->rows.Clear();
        for (int row = last; row >= first && !ix->stale; --row) ix->rows.Remove(row);
      });
      QObject::connect(model, &QAbstractItemModel::dataChanged, l,
                       [ix, textof](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
                         if (ix->stale || from.parent().isValid()) return;
                         // An empty role list means that any role may have changed. A change of
                         // other roles, such as the entry pointer under UserRole, leaves the texts
                         // as they are and costs nothing here.
                         if (!roles.isEmpty() && !roles.contains(Qt::DisplayRole) && !roles.contains(Qt::EditRole)) return;
                         if (from.column() > ix->column || to.column() < ix->column) return;
                         if (to.row() >= ix->rows.Rows()) ix->stale = true;
                         for (int row = from.row(); row <= to.row() && !ix->stale; ++row) ix->rows.Replace(row, textof(row));
                       });
      // Anything that moves rows about is read again on the next search.
      auto restart = [ix] { ix->stale = true; };
      QObject::connect(model, &QAbstractItemModel::modelReset, l, restart);
      QObject::connect(model, &QAbstractItemModel::layoutChanged, l, restart);
      QObject::connect(model, &QAbstractItemModel::rowsMoved, l, restart);
      QObject::connect(model, &QAbstractItemModel::columnsInserted, l, restart);
      QObject::connect(model, &QAbstractItemModel::columnsRemoved, l, restart);
    }
  }
  if (index.stale && model != nullptr) {
    index.rows.Clear();
    const int rows = model->rowCount();
    for (int row = 0; row < rows; ++row)
      index.rows.Insert(row, model->data(model->index(row, index.column), Qt::DisplayRole).toString().toStdString());
    index.stale = false;
  }
  return index;
}

int CLineTypeComboBox::AddEntry(const std::string& text, int type) { return AddWithEntry(text, type, text); }

void CLineTypeComboBox::DeleteString(int index) {
  // The entry goes first, while index still names its row; after deletestring the same number
  // would name the row that moved up.
  ForgetEntry(index);
  deletestring(index);
}

void CLineTypeComboBox::SetItemPointer(int index, CLineTypeEntry* entry) {
  setitemdata(index, reinterpret_cast<uintptr_t>(entry));
}

CLineTypeEntry* CLineTypeComboBox::GetItemPointer(int index) const {
  // Covers the -1 of an empty selection as well as a row past the end; both give no entry.
  if (index < 0 || index >= getcount()) return nullptr;
  return reinterpret_cast<CLineTypeEntry*>(getitemdata(index));
}

int CLineTypeComboBox::FindItemText(const std::string& text) const {
  const auto* c = qobject_cast<const QComboBox*>(widget());
  // The index covers top-level rows only, so a combo showing a subtree of its model, or no combo
  // at all, uses the general search.
  if (c == nullptr || c->rootModelIndex().isValid()) return CLineTypeCtrl::FindItemText(text);
  return textindex().rows.First(modelkey(text));
}

int32_t CLineTypeComboBox::CodeAt(int index) const {
  const int type = TypeAt(index);
  // Negative types and those from kNamed up all come out as kNoCode, so callers need a single
  // comparison to tell a code from the rest.
  return type >= 0 && type < kNoCode ? type : kNoCode;
}

bool CLineTypeComboBox::SelectRuleCode(int code) {
  for (int i = 0; i < getcount(); ++i)
    if (TypeAt(i) == code && code >= 0) {
      setcursel(i);
      return true;
    }
  return false;
}

int CLineTypeComboBox::Remembered(const CKMView* view) const {
  const auto it = remembered_.find(view);
  return it != remembered_.end() ? it->second : -1;
}

namespace {

// The last argument of the transfer call chooses the direction: 1 reads the pair, 0 writes it.
// Without an application the type is 1.
int currenttypeofapp() {
  int32_t type = 1, pointage = 0;
  if (CCadApp* app = GetCadApp()) app->TransferLineTypeAndPointage(&type, &pointage, 1);
  return type;
}

CDesDoc* designof(CKMView* view) { return view != nullptr ? dynamic_cast<CDesDoc*>(view->GetDocument()) : nullptr; }

void setcurrenttypeofapp(int type) {
  CCadApp* app = GetCadApp();
  if (app == nullptr) return;
  int32_t current = 1, pointage = 0;
  // Type and pointage are written together, so the pair is read first. Writing straight away would
  // replace the user's pointage with the 0 set above.
  app->TransferLineTypeAndPointage(&current, &pointage, 1);
  current = type;
  app->TransferLineTypeAndPointage(&current, &pointage, 0);
}

// The kind of the current layer: the class of its section (0 for the main
// design), which tells the tools that draw on it.
int currentlayerkind(CKMView* view) {
  zdoc_tag* doc = view != nullptr ? view->GetZDoc() : nullptr;
  if (doc == nullptr) return 0;
  auto table = std::make_unique<zoverlayuse>();
  // Zeroed so that a slot the call does not fill reads as kind 0, the same as the main design.
  std::memset(table.get(), 0, sizeof *table);
  igetoverlaysused(doc, view->GetZView(), table.get());
  float curol = 0.0f;
  if (icheckvarexists(doc, "CUROL") == 0 || igetirealvar(doc, "CUROL", &curol) == 0 || curol < 0.0f) curol = 0.0f;
  clearmsg();
  // The layer number is held as a real, so it is rounded, not cut: 2.9999 gives 3. With a count of
  // 3, layers 0 to 3 are looked up and 4 falls back to kind 0.
  const long layer = std::lround(curol);
  return layer >= 0 && layer <= table->count && layer < kOverlaySlots ? table->kinds[layer] : 0;
}

}  // namespace

void CLineTypeComboBox::SetDefaultPointage(CKMView* view, int pointage) {
  (void)view;
  CCadApp* app = GetCadApp();
  if (app == nullptr) return;
  int32_t type = 1, current = 0;
  // The type is read along with the pointage so that the write below puts it back unchanged.
  app->TransferLineTypeAndPointage(&type, &current, 1);
  if (current == pointage) return;
  current = pointage;
  app->TransferLineTypeAndPointage(&type, &current, 0);
}

void CLineTypeComboBox::ApplyPlottingStyle() {
  // The entries come first because the delegate takes pen, style and width from them. The
  // drop-down list is a widget of its own, so updating the combo alone would leave its rows with
  // the old samples.
  RestyleEntries();
  if (QWidget* w = widget()) {
    w->update();
    if (auto* c = qobject_cast<QComboBox*>(w); c != nullptr && c->view() != nullptr) c->view()->viewport()->update();
  }
}

void CLineTypeComboBox::ApplyTypeToDocument(CKMView* view, int type) {
  CDesDoc* design = designof(view);
  if (design == nullptr || type < 0) return;
  const int kind = currentlayerkind(view);
  std::string name;
  if (type < kNamed) {
    // A pending rule takes precedence when a selection is made, so it has to be cleared or it
    // would hide the plain type just chosen.
    design->SetPendingSpecialRule(std::string());
    setcurrenttypeofapp(type);
    FillTypes(view);
  } else {
    // The rule this kind of tool last drew, when the list offers it.
    const std::string last = design->GetLastRuleName(kind);
    const int at = last.empty() ? -1 : FindText(last);
    // If the list lacks the rule, the pending rule and the selection stay as they were; the type
    // and name are still recorded for this kind of layer below.
    if (at >= 0) {
      design->SetPendingSpecialRule(last);
      RememberSelection(view, at);
    }
    name = last;
  }
  design->SetLastRuleType(kind, type, name);
}

// Returns false with the selection untouched when nothing is pending or the list lacks the rule;
// the callers then go on to the current type. It moves the selection only and does not change the
// view's remembered row.
bool CLineTypeComboBox::SelectPendingRule(CKMView* view) {
  CDesDoc* design = designof(view);
  if (design == nullptr || design->GetPendingSpecialRule().empty()) return false;
  const int at = FindText(design->GetPendingSpecialRule());
  if (at < 0) return false;
  setcursel(at);
  return true;
}

void CLineTypeComboBox::SelectDefaultType(CKMView* view, bool addifmissing) {
  if (SelectPendingRule(view)) return;
  const int type = currenttypeofapp();
  int at = -1;
  if (FindEntry(std::to_string(type), &at)) {
    setcursel(at);
  } else if (addifmissing) {
    at = InsertBeforeMore(RuleTypeListName(view, type), type);
    if (CDesDoc* design = designof(view)) design->NoteRecentRuleName(std::to_string(type));
    setcursel(at);
  } else {
    // Unlike the other branches this one goes through RememberSelection, so row 0 also becomes the
    // view's choice, and a plain type there becomes the application's current type.
    RememberSelection(view, 0);
  }
}

void CLineTypeComboBox::SelectCurrentType(CKMView* view) {
  if (SelectPendingRule(view)) return;
  const int type = currenttypeofapp();
  int at = -1;
  if (!FindEntry(std::to_string(type), &at)) {
    CMainFrame* frame = CMainFrame::Get();
    at = AddEntryByName(view, std::to_string(type), frame != nullptr ? frame->GetSpecialRuleTable() : nullptr, true,
                        kNamed);
    if (CDesDoc* design = designof(view)) design->NoteRecentRuleName(std::to_string(type));
    // Adding can fail with a negative row; the first row is then selected instead of none.
    if (at < 0) at = 0;
  }
  setcursel(at);
}

// The row is stored and selected before anything else, even for -1 or the closing row, which then
// stop here: neither names a rule to hand on to the design or the application.
void CLineTypeComboBox::RememberSelection(CKMView* view, int index) {
  remembered_[view] = index;
  setcursel(index);
  if (index < 0 || TypeAt(index) == kMore) return;
  // A row without an entry counts as type 1, so it is handled as a plain type.
  const int type = EntryAt(index) != nullptr ? TypeAt(index) : 1;
  CDesDoc* design = designof(view);
  // A rule by its name waits in the design to be used; a code ends that.
  if (design != nullptr) design->SetPendingSpecialRule(type >= kNamed ? getlbtext(index) : std::string());
  // A plain type becomes the type new lines get.
  if (type < kNamed) setcurrenttypeofapp(type);
  // The tools that draw on the current layer start with it next time.
  if (design != nullptr) design->SetLastRuleType(currentlayerkind(view), type, getlbtext(index));
}

void CLineTypeComboBox::SelectType(CKMView* view, int type) {
  const std::string shown = RuleTypeListName(view, type);
  for (int k = 0; k < getcount(); ++k) {
    const int at = TypeAt(k);
    // A rule listed by name has the type kNamed and not its code, so it is matched by the text
    // this type would show. Without that test the same rule would be added a second time.
    if (at == type || (at == kNamed && getlbtext(k) == shown)) {
      setcursel(k);
      return;
    }
  }
  const int added = InsertBeforeMore(shown, type);
  if (CDesDoc* design = designof(view)) design->NoteRecentRuleName(std::to_string(type));
  setcursel(added);
}

void CLineTypeComboBox::SizeDropDown() {
  auto* c = qobject_cast<QComboBox*>(widget());
  if (c == nullptr) return;
  const QScreen* screen = c->screen() != nullptr ? c->screen() : QGuiApplication::primaryScreen();
  // 30 pixels are kept free at the bottom of the screen; with no screen known the usable height is
  // 480 - 30 = 450.
  const int usable = (screen != nullptr ? screen->availableGeometry().bottom() : 480) - 30;
  const int lineheight = QFontMetrics(c->font()).boundingRect(QLatin1Char('W')).height();
  c->setMaxVisibleItems(std::max(1, TypeDropDownLines(getcount(), usable, lineheight)));
}

void CLineTypeComboBox::AttachView(CKMView* view) {
  FillTypes(view);
  const int remembered = Remembered(view);
  // The choice is kept as a row number, so it is checked against the freshly filled list: row 12
  // in a list of 10 is dropped, and so is a number that now falls on the closing row.
  if (remembered >= 0 && remembered < getcount() && TypeAt(remembered) != kMore) RememberSelection(view, remembered);
  StoreListInDocument(view);
}

void CLineTypeComboBox::StoreListInDocument(CKMView* view) {
  zdoc_tag* doc = view != nullptr ? view->GetZDoc() : nullptr;
  if (doc == nullptr) return;
  std::vector<std::string> texts;
  // The combo holds UTF-8, while the design's calls take the converted text. An empty list is
  // passed as null.
  for (int k = 0; k < getcount(); ++k) texts.push_back(qb::fromutf8(getlbtext(k)));
  const std::string list = RuleTypeListText(texts);
  isetprotectedtypenames(doc, list.empty() ? nullptr : list.c_str());
  clearmsg();
}

// Finds the rule's code by name, then the keyword of its kind, and picks the picture by that. A
// name the design does not know is used as its own keyword.
uint32_t SpecialRuleSampleOf(zdoc_tag* doc, zview_tag* view, const std::string& name) {
  if (doc == nullptr) return 0;
  int code = 0;
  std::string keyword;
  if (ifindtcode(doc, qb::fromutf8(name).c_str(), &code) != 0) {
    zruletexts texts;
    // Rule data is indexed from code 40 on, so code 43 reads record 3.
    igetruledata(doc, view, code - 40, &texts);
    keyword = GetRuleTypeKeyword(texts.kind);
  }
  clearmsg();
  return SamplePictureOf(keyword.empty() ? name : keyword, name);
}

namespace {

QColor qcolour(qb::colorref c) { return QColor(qb::redof(c), qb::greenof(c), qb::blueof(c)); }

// A sample picture with its white drawn as transparent, made once.
const QImage& samplepicture(uint32_t id) {
  static std::map<uint32_t, QImage> pictures;
  // A picture that cannot be loaded is stored as a null image too, so it is tried only once. The
  // returned reference stays valid because later insertions do not move a map's elements.
  auto it = pictures.find(id);
  if (it != pictures.end()) return it->second;
  QImage image;
  const auto bytes = qb::res::image(id);
  if (!bytes.empty()) image = QImage::fromData(bytes.data(), static_cast<int>(bytes.size()), "PNG");
  if (!image.isNull()) {
    image = image.convertToFormat(QImage::Format_ARGB32);
    // Only exact white turns transparent; a pixel of 254, 254, 254 stays opaque. The highlight
    // colour of a selected row thus shows through around the sample.
    image.setAlphaChannel(image.createMaskFromColor(qRgb(255, 255, 255), Qt::MaskOutColor));
  }
  return pictures.emplace(id, image).first->second;
}

// Paints a row as name, gap and sample. The width of the name column depends on all names, so any
// change of the rows makes it be worked out afresh at the next paint.
class RuleSampleDelegate : public QStyledItemDelegate {
 public:
  explicit RuleSampleDelegate(QComboBox* combo) : QStyledItemDelegate(combo), combo_(combo) {
    QAbstractItemModel* m = combo->model();
    auto forget = [this] { widest_ = -1; };
    connect(m, &QAbstractItemModel::rowsInserted, this, forget);
    connect(m, &QAbstractItemModel::rowsRemoved, this, forget);
    connect(m, &QAbstractItemModel::modelReset, this, forget);
    connect(m, &QAbstractItemModel::dataChanged, this, forget);
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QRect r = option.rect;
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    const qb::colorref back = qb::desk::getsyscolour(selected ? qb::desk::syscolour::highlight : qb::desk::syscolour::window);
    painter->fillRect(r, qcolour(back));
    // With a row 200 wide and a column of 80, the name takes pixels 2 to 79 and the sample starts
    // at 81 and is 119 wide.
    const int column = TypeTextColumn(r.width(), widest(option.fontMetrics));
    const QRect text(r.left() + 2, r.top(), column - 2, r.height());
    const QRect sample(r.left() + column + 1, r.top(), r.width() - column - 1, r.height());
    const auto* entry =
        reinterpret_cast<const CLineTypeEntry*>(static_cast<uintptr_t>(index.data(Qt::UserRole).toULongLong()));
    const QString name = index.data(Qt::DisplayRole).toString();
    // A row without an entry is treated like the closing row, which keeps the sample code below
    // from reading through a null pointer.
    const int32_t code = entry != nullptr ? entry->linetype : CLineTypeCtrl::kMore;
    if (code == CLineTypeCtrl::kMore) {
      // "其它..." shows no sample.
    } else if (code >= CLineTypeCtrl::kNamed || (code >= 40 && code <= 80)) {
      // Named rules and codes 40 to 80 come here, while 39 or 81 get a drawn line. With no active
      // view or no picture the sample area keeps its plain background.
      CKMView* view = GetActiveKMView();
      const uint32_t picture =
          view != nullptr ? SpecialRuleSampleOf(view->GetZDoc(), view->GetZView(), name.toStdString()) : 0;
      if (picture != 0 && sample.width() > 0) {
        const QImage& image = samplepicture(picture);
        painter->save();
        // The picture is drawn at its own size, so it is clipped to keep a large one from running
        // into neighbouring rows.
        painter->setClipRect(sample);
        painter->drawImage(sample.topLeft(), image);
        painter->restore();
      }
    } else if (sample.width() > 0 && sample.height() > 0) {
      // Rows of the same look show the same sample: it is drawn once for
      // each size, look and background.
      const samplekey key{sample.width(), sample.height(), entry->pen, entry->style, SampleLineWidth(entry->penwidth),
                          back};
      if (!(key == samplekey_) || sampleimage_.isNull()) {
        qb::desk::QtDC dc(key.width, key.height, back);
        iDrawStyledLine(&dc, key.colour, key.pattern, key.linewidth, 0, key.height / 2, key.width);
        // The copy owns its pixels, so it can outlive dc, which ends with this block.
        sampleimage_ = dc.image().copy();
        samplekey_ = key;
      }
      painter->drawImage(sample.topLeft(), sampleimage_);
    }
    painter->setPen(qcolour(qb::desk::getsyscolour(selected ? qb::desk::syscolour::highlighttext
                                                           : qb::desk::syscolour::windowtext)));
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      option.fontMetrics.elidedText(name, Qt::ElideRight, text.width()));
  }

 private:
  // The widest name, found again only after the entries changed; the
  // lists are filled again and again with the same names, so each name is
  // measured once for as long as the font stays.
  int widest(const QFontMetrics& metrics) const {
    if (widest_ >= 0) return widest_;
    // Height and average character width stand for the font; when either differs, all widths
    // measured so far are dropped.
    if (metrics.height() != measuredheight_ || metrics.averageCharWidth() != measuredaverage_) {
      widths_.clear();
      measuredheight_ = metrics.height();
      measuredaverage_ = metrics.averageCharWidth();
    }
    // An empty list ends with 0 and not -1, so it also counts as measured.
    widest_ = 0;
    for (int k = 0; k < combo_->count(); ++k) {
      const QString text = combo_->itemText(k);
      auto it = widths_.find(text);
      if (it == widths_.end()) it = widths_.insert(text, metrics.horizontalAdvance(text));
      widest_ = std::max(widest_, it.value());
    }
    return widest_;
  }
  QComboBox* combo_;
  // -1 means not known yet. These caches are mutable because painting is const.
  mutable int widest_ = -1;
  mutable QHash<QString, int> widths_;
  mutable int measuredheight_ = -1, measuredaverage_ = -1;
  struct samplekey {
    int width = 0, height = 0, colour = 0, pattern = 0, linewidth = 0;
    // Part of the key because the sample image is filled with it: a highlighted row needs another
    // image than a plain one of the same line.
    qb::colorref background = 0;
    bool operator==(const samplekey&) const = default;
  };
  // The last sample line drawn, for the rows that look the same.
  mutable samplekey samplekey_;
  mutable QImage sampleimage_;
};

}  // namespace

void CLineTypeComboBox::DrawSamples() {
  // The combo is the delegate's parent and so deletes it; the view does not take ownership of a
  // delegate.
  if (auto* c = qobject_cast<QComboBox*>(widget())) c->setItemDelegate(new RuleSampleDelegate(c));
}

void FillHatchRuleTypes(CLineTypeComboBox* combo, zdoc_tag* doc, zview_tag* view) {
  if (combo == nullptr) return;
  combo->resetcontent();
  // The order here is the order of the rows: 211 is row 0 and 84 is row 2.
  for (int code : {211, 7, 84, 0, 207, 208, 209, 210}) {
    std::string text = GetRuleTypeName(doc, view, code);
    if (text.empty()) {
      char fallback[96];
      std::snprintf(fallback, sizeof fallback, "%s %d", std::string(qb::res::string(21755)).c_str(), code);
      text = fallback;
    }
    combo->AddEntry(text, code);
  }
  // Added last, since later names are inserted just before this row.
  combo->AddEntry(std::string(qb::res::string(24038)), CLineTypeCtrl::kMore);
}

void SetHatchRuleType(CLineTypeComboBox* combo, const std::string& given, int pointsize) {
  if (combo == nullptr) return;
  const std::string text = given.empty() ? "0" : given;
  int code = 0;
  if (ParseIntAtLeast(text, 0, code)) {
    // A code that is not listed clears the selection instead of leaving the previous hatch's type
    // showing: after FillHatchRuleTypes "84" selects row 2, but "85" selects nothing.
    if (!combo->SelectRuleCode(code)) combo->setcursel(-1);
    return;
  }
  int at = combo->findstringexact(-1, text);
  if (at < 0) {
    // The name goes just before "其它...", which stays last, with the
    // hatch's pointage.
    at = combo->InsertBeforeMore(text, CLineTypeCtrl::kNamed);
    auto entry = CLineTypeCtrl::NewEntry(text, CLineTypeCtrl::kNamed);
    // Set before the entry is moved into the combo, after which it can no longer be used here. It
    // replaces the entry that came with the inserted row.
    entry->penwidth = pointsize;
    combo->SetEntry(at, std::move(entry));
  }
  combo->setcursel(at);
}

std::string GetHatchRuleType(const CLineTypeComboBox* combo) {
  if (combo == nullptr) return std::string();
  const int at = combo->getcursel();
  if (at < 0) return std::string();
  const int32_t code = combo->CodeAt(at);
  // The counterpart of SetHatchRuleType: a row of code 84 gives "84", which selects the same row
  // when passed back, and a row by its name gives that name.
  if (code < CLineTypeComboBox::kNoCode) return std::to_string(code);
  return combo->getlbtext(at);
}
