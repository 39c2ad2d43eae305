#include "pages/osc/osc_view.h"

#include <cstring>
#include <optional>

#include "core/format.h"
#include "dialog/template_builders.h"

namespace ondrel {
namespace {

// Cell geometry of the first row of the left column; the right column is the same
// shifted by half the page.
constexpr int kTop = 40;
constexpr int kRowHeight = 20;
constexpr Rect kAddressCell{8, kTop, 236, kRowHeight};
constexpr Rect kTypeCell{248, kTop, 70, kRowHeight};
constexpr Rect kValueCell{322, kTop, 190, kRowHeight};
constexpr int kHeadingTop = 12;
// The column headings, which name each row's cells.
constexpr const char* kCellCaptions[3] = {"OSC Address", "Field Type", "Value"};

std::string FloatOrMissing(const std::optional<float>& value) {
  return value ? Format("%4.2f", static_cast<double>(*value)) : std::string(OscView::kMissingText);
}

}  // namespace

const DialogTemplate& OscView::Template() const {
  auto headings = [](int dx) {
    return std::vector<ControlTemplate>{
        tpl::Caption(kCellCaptions[0], {kAddressCell.x + dx, kHeadingTop, kAddressCell.width, kRowHeight}, kCentred),
        tpl::Caption(kCellCaptions[1], {kTypeCell.x + dx, kHeadingTop, kTypeCell.width, kRowHeight}, kCentred),
        tpl::Caption(kCellCaptions[2], {kValueCell.x + dx, kHeadingTop, kValueCell.width, kRowHeight}, kCentred),
    };
  };
  static const DialogTemplate kTemplate = [&] {
    std::vector<ControlTemplate> controls = headings(0);
    for (ControlTemplate& entry : headings(kPageWidth / 2)) controls.push_back(std::move(entry));
    controls.push_back(
        tpl::Captioned(kCellCaptions[0], tpl::Label(kIdAddressTemplate, "Not Set", kAddressCell, kCentred)));
    controls.push_back(tpl::Captioned(kCellCaptions[1], tpl::Label(kIdTypeTemplate, "Not Set", kTypeCell, kCentred)));
    controls.push_back(tpl::Captioned(kCellCaptions[2], tpl::Label(kIdValueTemplate, "Not Set", kValueCell, kCentred)));
    controls.push_back(tpl::Button(kIdClear, "Clear", {8, kPageHeight - 38, 110, 30}));
    return tpl::Dialog(kPageId, std::move(controls));
  }();
  return kTemplate;
}

void OscView::OnInitDialog(PageHost& /*host*/) {
  Window* win = window();
  if (win == nullptr) return;
  const int clientWidth = win->Width();
  Rect cells[3] = {win->GetRect(kIdAddressTemplate), win->GetRect(kIdTypeTemplate), win->GetRect(kIdValueTemplate)};
  const Rect firstRow[3] = {cells[0], cells[1], cells[2]};
  win->Show(kIdAddressTemplate, false);
  win->Show(kIdTypeTemplate, false);
  win->Show(kIdValueTemplate, false);
  const int h = cells[0].height;
  for (int row = 0; row < kRows; ++row) {
    const int ids[3] = {row, row + kFirstTypeId, row + kFirstValueId};
    for (int cell = 0; cell < 3; ++cell) {
      win->CreateControl(
          tpl::Captioned(kCellCaptions[cell], tpl::Edit(ids[cell], "", cells[cell], kCentred | kNoBorder)));
    }
    if (row == kRowsPerColumn - 1) {
      // The right column starts level with the first row.
      for (int cell = 0; cell < 3; ++cell) {
        cells[cell] = firstRow[cell];
        cells[cell].height = h;
        cells[cell].x += clientWidth / 2;
      }
    } else {
      for (Rect& rect : cells) rect.y += h + kRowGap;
    }
  }
}

void OscView::OnData(PageHost& /*host*/, char* data, int length) {
  if (data == nullptr || length <= 0) return;
  OscDatagram packet = ParseOsc(AsBytes(data, static_cast<size_t>(length)));
  if (packet.isBundle) {
    // A bundle is shown whole from the top; its time tag is not acted on.
    m_rowCounter = 0;
    OscBundle& bundle = packet.bundle;
    (void)OscBundleTimeTag(bundle);
    int result = 0;
    // Every element moves the cursor forward by at least 4 bytes, so this ends.
    while (OscNextMessage(bundle, m_message, result)) {
      if (result != 0) continue;
      const int row = m_rowCounter++;
      ShowMessage(m_message, row);
    }
    return;
  }
  if (!packet.message) return;
  m_message = *packet.message;
  const int row = m_rowCounter++;
  ShowMessage(m_message, row);
  if (m_rowCounter >= kRows) m_rowCounter = 0;
}

void OscView::ShowMessage(OscMessage& message, int row) {
  const char* address = OscAddress(message);
  const std::string addressText(address, strnlen(address, message.length));
  std::string type = "Unknown";
  std::string value = "       ";

  const char* tags = message.tags;
  const size_t tagCount = std::strlen(tags);  // terminated within the message: the parse checked
  const bool triads = tagCount >= 3 && tags[0] == 'f' && tags[1] == 'f' && tags[2] == 'f';
  for (size_t k = 0; k < tagCount;) {
    const char tag = tags[k];
    size_t step = 1;
    switch (tag) {
      case 'F':
        type = "Bool";
        value = "False";
        break;
      case 'T':
        type = "Bool";
        value = "True";
        break;
      case 'd': {
        const std::optional<double> number = OscNextDouble(message);
        type = "Double";
        value = number ? Format("%6.4f", *number) : kMissingText;
        break;
      }
      case 'f':
        if (triads) {
          const std::optional<float> a = OscNextFloat(message);
          const std::optional<float> b = OscNextFloat(message);
          const std::optional<float> c = OscNextFloat(message);
          type = "Triad";
          if (a && b && c) {
            value = Format("%4.2f, %4.2f, %4.2f", static_cast<double>(*a), static_cast<double>(*b),
                           static_cast<double>(*c));
          } else {
            value = FloatOrMissing(a) + ", " + FloatOrMissing(b) + ", " + FloatOrMissing(c);
          }
          step = 3;
        } else {
          const std::optional<float> number = OscNextFloat(message);
          type = "Float";
          value = number ? Format("%6.4f", static_cast<double>(*number)) : kMissingText;
        }
        break;
      case 'i': {
        const std::optional<int32_t> number = OscNextInt32(message);
        type = "Int";
        value = number ? Format("%d", *number) : kMissingText;
        break;
      }
      case 's': {
        const char* text = OscNextString(message);
        type = "String";
        value = text != nullptr ? std::string(text) : std::string();
        break;
      }
      default:
        // Unknown arguments are not skipped: their size is not known.
        type = Format("%c", tag);
        value = "Unknown";
        break;
    }
    type = Truncated(std::move(type), kMaxCellChars);
    value = Truncated(std::move(value), kMaxCellChars);
    k += step;
  }

  Window* win = window();
  if (row < 0 || row >= kRows || win == nullptr) return;
  win->SetText(row, Truncated(addressText, kMaxAddressChars));
  win->SetText(row + kFirstTypeId, type);
  win->SetText(row + kFirstValueId, value);
}

void OscView::Clear() {
  m_rowCounter = 0;
  Window* win = window();
  if (win == nullptr) return;
  for (int row = 0; row < kRows; ++row) {
    win->SetText(row, "    ");
    win->SetText(row + kFirstTypeId, "    ");
    win->SetText(row + kFirstValueId, "    ");
  }
}

void OscView::OnEvent(PageHost& /*host*/, const ControlEvent& event) {
  if (event.kind == EventKind::Click && event.id == kIdClear) Clear();
}

}  // namespace ondrel
