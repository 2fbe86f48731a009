/*
 * Serialises a compiled menu as a script call: the embedded source followed by arguments holding
 * the step list, the closed and open markers, the closed and open hidden classes, and the mark.
 * AppendScriptLiteral quotes each text, so MenuScript only has to lay out the arguments.
 */
#include "site/menu_script.hpp"

#include <cstdio>

namespace quillbook {
namespace embedded {
extern const std::string_view layout_menu_js;
}  // namespace embedded

namespace site {

void AppendScriptLiteral(std::string& out, std::string_view text) {
  out.push_back('\'');
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Unsigned, because a signed char would make UTF-8 lead bytes negative and send them into the
    // control-character branch below.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\'' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c == '\n') {
      out += "\\n";
    } else if (c < 0x20 || c == 0x7f) {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02x", c);
      out += code;
    } else if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
               (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
      // U+2028 and U+2029 end a line inside older script engines.
      out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
      // Together with the loop's own ++i this passes the whole three-byte sequence.
      i += 2;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  out.push_back('\'');
}

std::string MenuScript(const MenuProgram& menu, std::string_view mark) {
  std::string out(embedded::layout_menu_js);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  out += "([";
  bool first = true;
  for (const auto& op : menu.ops()) {
    if (!first) out.push_back(',');
    first = false;
    switch (op.kind) {
      case MenuProgram::Op::kText: AppendScriptLiteral(out, menu.text(op)); break;
      case MenuProgram::Op::kMark: out += "-1"; break;
      // Numbers pack key and kind: key 3 gives 6 for its marker and 7 for its hidden class. No key
      // yields -1 and texts are strings, so the kinds stay distinguishable.
      case MenuProgram::Op::kMarker: out += std::to_string(2 * op.size); break;
      case MenuProgram::Op::kHidden: out += std::to_string(2 * op.size + 1); break;
    }
  }
  out += "],\n[";
  AppendScriptLiteral(out, menu.marker(false));
  out.push_back(',');
  AppendScriptLiteral(out, menu.marker(true));
  out += "], [";
  AppendScriptLiteral(out, menu.hidden(false));
  out.push_back(',');
  AppendScriptLiteral(out, menu.hidden(true));
  out += "], ";
  AppendScriptLiteral(out, mark);
  out += ");\n";
  return out;
}

}  // namespace site
}  // namespace quillbook
