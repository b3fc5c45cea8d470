#!/usr/bin/python3
"""Finds the forms that post to formgate in a directory of HTML pages and fills them in the way a
visitor would: hidden fields as they are, every text field and text area with a plausible value,
the first choice of a select or radio group, every checkbox ticked. Fields inside an element
marked aria-hidden="true" (a honeypot, which the page hides from people) are left alone.

As a program it prints one JSON object per form: page, its index among the page's formgate forms,
method, action and the fields as (name, value, kind) with kind hidden, text, textarea, select,
checkbox or radio.
"""
import json
import sys
from html.parser import HTMLParser
from pathlib import Path

MESSAGE = "Hello from the demo.\nThis is a second line."
VOID_ELEMENTS = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source", "track", "wbr"}


def typed_value(name: str) -> str:
    lowered = name.lower()
    if "mail" in lowered:
        return "visitor@example.test"
    if any(word in lowered for word in ("phone", "tel", "fax")):
        return "555 0100"
    if any(word in lowered for word in ("qty", "quant", "count", "number", "copies", "amount")):
        return "2"
    if "zip" in lowered or "postcode" in lowered:
        return "12345"
    return f"Demo {name}"


class FormCollector(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.forms, self.form, self.select, self.textarea = [], None, None, None
        self.hidden_depth = 0  # open elements since (and including) an aria-hidden one

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if self.hidden_depth or a.get("aria-hidden") == "true":
            if tag not in VOID_ELEMENTS:
                self.hidden_depth += 1
            return
        if tag == "form":
            self.form = {"method": (a.get("method") or "get").upper(), "action": a.get("action", ""), "fields": [],
                         "radios": set()}
        elif self.form is None:
            return
        elif tag == "input" and a.get("name"):
            self._input(a)
        elif tag == "select" and a.get("name"):
            self.select = {"name": a["name"], "first": None}
        elif tag == "option" and self.select is not None and self.select["first"] is None:
            self.select["first"] = a.get("value", "")
        elif tag == "textarea" and a.get("name"):
            self.textarea = a["name"]

    def _input(self, a):
        kind, name = (a.get("type") or "text").lower(), a["name"]
        if kind in ("submit", "reset", "button", "image", "file"):
            return
        if kind == "hidden":
            self.form["fields"].append([name, a.get("value", ""), kind])
        elif kind == "checkbox":
            self.form["fields"].append([name, a.get("value", "on"), kind])
        elif kind == "radio":
            if name not in self.form["radios"]:
                self.form["radios"].add(name)
                self.form["fields"].append([name, a.get("value", "on"), kind])
        else:
            self.form["fields"].append([name, typed_value(name), "text"])

    def handle_endtag(self, tag):
        if self.hidden_depth:
            self.hidden_depth -= 1
            return
        if self.form is None:
            return
        if tag == "select" and self.select is not None:
            self.form["fields"].append([self.select["name"], self.select["first"] or "", "select"])
            self.select = None
        elif tag == "textarea" and self.textarea is not None:
            self.form["fields"].append([self.textarea, MESSAGE, "textarea"])
            self.textarea = None
        elif tag == "form":
            del self.form["radios"]
            self.forms.append(self.form)
            self.form = None


def formgate_forms(site: Path) -> list:
    """Every form in the pages under `site` whose action names formgate, page by page."""
    found = []
    for page in sorted(p for p in site.rglob("*") if p.suffix.lower() in (".html", ".htm")):
        collector = FormCollector()
        collector.feed(page.read_text(errors="replace"))
        ours = [form for form in collector.forms if "formgate" in form["action"]]
        found += [{"page": str(page.relative_to(site)), "index": i, **form} for i, form in enumerate(ours)]
    return found


if __name__ == "__main__":
    for form in formgate_forms(Path(sys.argv[1])):
        print(json.dumps(form))
