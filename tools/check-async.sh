#!/bin/sh
# Checks the async rules that the compiler cannot: a QCoro::Task nobody keeps (its frame runs on
# unseen, so quitting cannot wait for it: start it through core::startDetached) and a QFuture
# awaited directly (QCoro's awaiter resumes inside the co_await when the future has finished:
# await it through core::awaitFuture or core::offThread). Prints file:line of each offence and
# fails when there is one. Usage: tools/check-async.sh [folder...]   (default: src)
#
# It reads the text, not the program, so it catches the common forms and misses some:
# - caught: a statement that is a call and nothing else (`f(x);`, `m_store.load();`,
#   `self->d->refresh(x);`, also after `if (...)`/`else`) to a function declared in the scanned
#   folders as returning QCoro::Task or as a std::function giving one; a lambda returning a task
#   called where it is written; a task kept in a `[[maybe_unused]]` local; `co_await` on
#   QtConcurrent::*, on a function declared as returning QFuture, or on a variable declared as a
#   QFuture in the same file.
# - names that also belong to functions not giving a task (load, refresh, run, ...) count only
#   when the receiver's type is found: none or `this` (the enclosing class), or a variable,
#   member or parameter whose declaration names a class; a receiver reached through a call, a
#   cast or `auto` is not followed, and is then not reported.
# - missed: a statement after a brace-less `for (...)`, a cast to void, QCoro's `.then()`, tasks
#   made by macros, and futures reached through functions declared outside the scanned folders.
set -eu
cd "$(dirname "$0")/.."
[ $# -gt 0 ] || set -- src
exec python3 - "$@" <<'EOF'
import os
import re
import sys

IDENT = r"[A-Za-z_]\w*"
# Method names that Qt, the standard library or our own code also use for functions that give no
# task: a call to one of them is reported only when its receiver's type is known.
SHARED_NAMES = {
    "append", "clear", "close", "data", "insert", "load", "next", "open", "prepend", "push_back",
    "read", "refresh", "remove", "reset", "run", "save", "send", "set", "start", "stop", "update",
    "wait", "write",
}


LITERALS = re.compile(r"//[^\n]*|/\*.*?(?:\*/|\Z)|\bR\"([^(\s]*)\(.*?\)\1\"|\"(?:\\.|[^\"\\\n])*\"?"
                      r"|(?<![0-9A-Za-z_])'(?:\\.|[^'\\\n])*'?", re.S)


def clean(text):
    """The text with comments, string and character literals blanked (lines and offsets kept)."""
    return LITERALS.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), text)


def matching(text, start, open_ch, close_ch):
    """Offset just past the bracket that closes the one at `start`, or -1."""
    depth = 0
    for k in range(start, len(text)):
        if text[k] == open_ch:
            depth += 1
        elif text[k] == close_ch:
            depth -= 1
            if depth == 0:
                return k + 1
    return -1


def skip_angles(text, start):
    """Offset past a template argument list opening at `start` (text[start] == '<')."""
    depth = 0
    for k in range(start, len(text)):
        if text[k] == "<":
            depth += 1
        elif text[k] == ">":
            depth -= 1
            if depth == 0:
                return k + 1
        elif text[k] in ";{}":
            return -1
    return -1


def line_of(text, offset):
    return text.count("\n", 0, offset) + 1


class Source:
    def __init__(self, path):
        self.path = path
        with open(path, encoding="utf-8", errors="replace") as f:
            self.raw = f.read()
        self.text = clean(self.raw)
        self.classes = []  # (name, start, end, bases)
        for m in re.finditer(r"\b(?:class|struct)\s+(?:\w+\s+)*?(" + IDENT + r")\s*(?:final\s*)?(:[^;{()]*)?\{", self.text):
            end = matching(self.text, m.end() - 1, "{", "}")
            bases = re.findall(r"(?:public|protected|private)?\s*(?:\w+::)*(" + IDENT + r")", m.group(2) or "")
            self.classes.append((m.group(1), m.start(), end if end > 0 else len(self.text), bases))

    def class_at(self, offset):
        inner = None
        for name, start, end, _ in self.classes:
            if start <= offset < end and (inner is None or start > inner[1]):
                inner = (name, start)
        return inner[0] if inner else None


def collect(sources):
    tasks = {}        # name -> set of owning classes (None: free function, lambda or callable)
    futures = set()   # names of functions that give a QFuture
    others = set()    # names also declared with another return type
    bases = {}        # class -> base classes
    fields = {}       # (class, member) -> type name
    # Aliases: `template <class T> using Outcome = QCoro::Task<...>` names a task type, `using Sleep =
    # std::function<QCoro::Task<...>(...)>` a callable giving one.
    task_aliases, callable_aliases = set(), set()
    for src in sources:
        task_aliases.update(re.findall(r"\busing\s+(" + IDENT + r")\s*=\s*QCoro::Task\b", src.text))
        callable_aliases.update(re.findall(r"\busing\s+(" + IDENT + r")\s*=\s*std::function\s*<\s*QCoro::Task\b", src.text))
    kinds = ["QCoro::Task", r"std::function\s*<\s*QCoro::Task"]
    if task_aliases:
        kinds.append(r"(?<![\w:])(?:" + IDENT + r"::)*(?:" + "|".join(sorted(task_aliases)) + r")(?=\s*<)")
    decl = re.compile(r"\b(?:" + "|".join(kinds) + r")\b")
    callable_decl = re.compile(r"\b(?:" + IDENT + r"::)*(?:" + "|".join(sorted(callable_aliases)) + r")\s+&?\s*("
                               + IDENT + r")\s*[;={,)]") if callable_aliases else None
    for src in sources:
        t = src.text
        for name, _, _, b in src.classes:
            bases.setdefault(name, set()).update(b)
        if callable_decl:
            for m in callable_decl.finditer(t):
                tasks.setdefault(m.group(1), set()).add(None)
        for m in decl.finditer(t):
            lt = t.find("<", m.start())
            if lt < 0:
                continue
            if t.startswith("std::function", m.start()):
                end = skip_angles(t, lt)
                nm = re.match(r"\s*&?\s*(" + IDENT + r")\s*[;={,)]", t[end:]) if end > 0 else None
                if nm:
                    tasks.setdefault(nm.group(1), set()).add(None)
                continue
            end = skip_angles(t, lt)
            if end < 0:
                continue
            nm = re.match(r"\s+((?:" + IDENT + r"::)*)(" + IDENT + r")\s*\(", t[end:])
            if nm:
                owner = nm.group(1).split("::")[-2] if nm.group(1) else src.class_at(m.start())
                tasks.setdefault(nm.group(2), set()).add(owner)
        # Lambdas giving a task, held in a named variable.
        for m in re.finditer(r"\b(?:auto|const auto)\s*&?\s*(" + IDENT + r")\s*=\s*\[[^\]]*\]\s*(?:\([^)]*\))?[^{;]*->\s*QCoro::Task", t):
            tasks.setdefault(m.group(1), set()).add(None)
        for m in re.finditer(r"\bQFuture\s*<[^;{()]*>\s+(?:" + IDENT + r"::)*(" + IDENT + r")\s*\(", t):
            futures.add(m.group(1))
        # Declarations and definitions giving anything else.
        for m in re.finditer(r"(?:^|[;{}:])\s*(?:(?:virtual|static|inline|constexpr|explicit|\[\[nodiscard\]\])\s+)*"
                             r"((?:const\s+)?(?:" + IDENT + r"::)*" + IDENT + r"(?:\s*<[^;{()]*>)?\s*[*&]*)\s+[*&]*"
                             r"(?:" + IDENT + r"::)*(" + IDENT + r")\s*\([^;{}]*\)\s*(?:const\s*)?(?:noexcept\s*)?(?:override\s*)?[;{=]", t, re.M):
            kind = m.group(1).split("<")[0].strip().split("::")[-1]
            if "QCoro::Task" not in m.group(1) and kind not in task_aliases \
                    and kind not in ("return", "co_return", "co_await", "else", "new", "delete"):
                others.add(m.group(2))
        # Members, for following a receiver chain.
        for name, start, end, _ in src.classes:
            body = t[start:end]
            for f in re.finditer(r"[;{}]\s*(?:mutable\s+|const\s+)*((?:" + IDENT + r"::)*" + IDENT + r")(\s*<[^;{()]*>)?\s*(?:const\s*)?[*&]*\s*(" + IDENT + r")\s*(?:[;={]|\[)", body):
                fields[(name, f.group(3))] = unwrap(f.group(1), f.group(2))
    return tasks, futures, others, bases, fields


def unwrap(type_name, args):
    base = type_name.split("::")[-1]
    if base in ("QPointer", "shared_ptr", "unique_ptr", "optional", "reference_wrapper") and args:
        inner = re.search(r"(" + IDENT + r")\s*>?\s*$", args.strip().strip("<>").strip())
        return inner.group(1) if inner else None
    return base


def variable_type(src, header, name, before):
    """The class named in the nearest declaration of `name` (a local, parameter or member)."""
    use = re.compile(r"\b" + re.escape(name) + r"\s*[;=,)({\[]")
    decl = re.compile(r"((?:" + IDENT + r"::)*" + IDENT + r")(\s*<[^;{()]*>)?\s*(?:const\s*)?[*&]*\s*$")

    def last_in(text, end):
        found = None
        for m in use.finditer(text, 0, end):
            d = decl.search(text, max(0, m.start() - 160), m.start())
            if d and d.group(1) not in ("return", "co_return", "co_await", "else", "delete", "new", "case", "auto"):
                found = unwrap(d.group(1), d.group(2))
        return found

    found = last_in(src.text, before)
    if found is None and header is not None:
        found = last_in(header.text, len(header.text))
    return found


FUNCTION_START = re.compile(r"^(?:[\w:<>,*&][\w:<>,*& ]*[\s*&])?(" + IDENT + r")::~?" + IDENT + r"\s*\(", re.M)


def enclosing_class(src, offset):
    cls = src.class_at(offset)
    if cls:
        return cls
    # Definitions start at the line's beginning here (clang-format): the last one before the offset.
    found = None
    for m in FUNCTION_START.finditer(src.text, 0, offset):
        found = m.group(1)
    return found


def owns(cls, name, tasks, bases, seen=None):
    seen = seen or set()
    if cls is None or cls in seen:
        return False
    seen.add(cls)
    if cls in tasks.get(name, ()):
        return True
    return any(owns(b, name, tasks, bases, seen) for b in bases.get(cls, ()))


CONTROL = re.compile(r"\s*(?:(?:case\b[^:]*|default)\s*:(?!:)|else\b|do\b|(?:if|while|switch)\s*(?:constexpr\s*)?(?=\())")
CHAIN = re.compile(r"\s*((?:" + IDENT + r"::)*" + IDENT + r"|\(\*?" + IDENT + r"\))")
KEYWORDS = {"return", "co_return", "co_await", "co_yield", "delete", "throw", "emit", "Q_EMIT", "new", "sizeof",
            "static_assert", "typedef", "using", "goto", "Q_ASSERT", "Q_UNUSED", "Q_UNREACHABLE"}


def statement_call(stmt):
    """(receiver chain or None, called name, offset of the name) when `stmt` is one call and nothing else."""
    pos = 0
    while True:
        m = CONTROL.match(stmt, pos)
        if not m:
            break
        pos = m.end()
        if stmt[pos:pos + 1] == "(":
            end = matching(stmt, pos, "(", ")")
            if end < 0:
                return None
            pos = end
    m = CHAIN.match(stmt, pos)
    if not m or m.group(1) in KEYWORDS or m.group(1).startswith("std::"):
        return None
    parts = [m.group(1)]
    pos = m.end()
    last_call = None
    while True:
        rest = stmt[pos:]
        stripped = rest.lstrip()
        pos += len(rest) - len(stripped)
        if not stripped:
            break
        if stripped[0] == "(":
            end = matching(stmt, pos, "(", ")")
            if end < 0:
                return None
            last_call = (list(parts), pos)
            parts.append("()")
            pos = end
        elif stripped[0] == "[":
            end = matching(stmt, pos, "[", "]")
            if end < 0:
                return None
            parts.append("[]")
            pos = end
        else:
            mm = re.match(r"(\.|->)\s*(" + IDENT + r")", stripped)
            if not mm:
                return None
            parts.append(mm.group(2))
            pos += mm.end()
    if last_call is None or parts[-1] != "()":
        return None
    chain = last_call[0]
    name = chain[-1].split("::")[-1]
    return chain[:-1], name, chain[-1]


def check(paths):
    sources = []
    for root in paths:
        for dirpath, _, files in os.walk(root):
            for f in sorted(files):
                if f.endswith((".h", ".cpp")):
                    sources.append(Source(os.path.join(dirpath, f)))
    by_path = {s.path: s for s in sources}
    tasks, futures, others, bases, fields = collect(sources)
    offences = []

    def report(src, offset, what):
        offences.append((src.path, line_of(src.text, offset), what))

    for src in sources:
        t = src.text
        header = by_path.get(os.path.splitext(src.path)[0] + ".h") if src.path.endswith(".cpp") else None
        is_detached_home = src.path.endswith(os.path.join("core", "DetachedTasks.h"))
        # Statements: the text between ';', '{' and '}' that ends with ';'.
        start = 0
        for k, ch in enumerate(t):
            if ch not in ";{}":
                continue
            stmt_start, stmt = start, t[start:k]
            start = k + 1
            if ch != ";" or not stmt.strip():
                continue
            call = statement_call(stmt)
            if not call:
                continue
            receiver, name, qualified = call
            if name not in tasks:
                continue
            named = re.search(r"\b" + re.escape(name) + r"\s*\(", stmt)
            at = stmt_start + (named.start() if named else len(stmt) - len(stmt.lstrip()))
            owners = tasks[name]
            if "::" in qualified:
                cls = qualified.split("::")[-2]
                dropped = cls in owners or (None in owners and name not in others and name not in SHARED_NAMES)
                if not dropped and cls not in owners:
                    dropped = owns(cls, name, tasks, bases)
            elif not receiver or receiver == ["this"]:
                dropped = (name not in others and name not in SHARED_NAMES) or owns(enclosing_class(src, stmt_start), name, tasks, bases) \
                    or (None in owners and re.search(r"\b" + re.escape(name) + r"\s*=\s*\[[^\]]*\]\s*(?:\([^)]*\))?[^{;]*->\s*QCoro::Task", t) is not None)
            elif name not in others and name not in SHARED_NAMES:
                dropped = True
            else:
                cls = None
                if "()" not in receiver and "[]" not in receiver:
                    first = receiver[0]
                    cls = enclosing_class(src, stmt_start) if first == "this" else variable_type(src, header, first, stmt_start)
                    for member in receiver[1:]:
                        if cls is None:
                            break
                        cls = fields.get((cls, member))
                dropped = owns(cls, name, tasks, bases)
            if dropped:
                report(src, at, "the task of %s() is dropped: start it through core::startDetached" % name)
        if not is_detached_home:
            for m in re.finditer(r"\[\[maybe_unused\]\]\s*(?:const\s+)?QCoro::Task\b", t):
                report(src, m.start(), "a task kept only in an unused variable is dropped: use core::startDetached")
        for m in re.finditer(r"(?:^|[;{}])\s*\[[^\]]*\]\s*(?:\([^)]*\))?\s*(?:mutable\s*)?->\s*QCoro::Task", t):
            lam = m.start() + m.group(0).index("[")
            report(src, lam, "a lambda's task is dropped where it is made: use core::startDetached")
        # Raw awaits on futures.
        local_futures = set(re.findall(r"\bQFuture\s*<[^;{()]*>\s+(" + IDENT + r")\s*[;=({]", t))
        awaited = re.compile(r"\bco_await\s+(?:std::move\s*\(\s*)?((?:" + IDENT + r"(?:::|\.|->))*" + IDENT + r")\s*(\()?")
        for m in awaited.finditer(t):
            expr = m.group(1)
            last = re.split(r"::|\.|->", expr)[-1]
            if expr == "qCoro" and m.group(2):
                # qCoro(future): look at what it wraps.
                inner = re.compile(r"\s*(?:std::move\s*\(\s*)?(" + IDENT + r")").match(t, m.end())
                raw = inner is not None and inner.group(1) in local_futures
            else:
                raw = expr.startswith("QtConcurrent::") or (m.group(2) is None and expr in local_futures) \
                    or (m.group(2) is not None and last in futures)
            if raw:
                report(src, m.start(), "a QFuture is awaited directly: use core::awaitFuture or core::offThread")
    offences = sorted(set(offences))
    for path, line, what in offences:
        print("%s:%d: %s" % (path, line, what))
    if offences:
        print("check-async: %d offence(s)" % len(offences), file=sys.stderr)
        return 1
    return 0


sys.exit(check(sys.argv[1:]))
EOF
