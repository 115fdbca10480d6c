#!/usr/bin/env python3
"""Compiler launcher that gives Clang GCC's -fexec-charset and -finput-charset.

    clang_charset.py COMPILER ARGS... -c SOURCE

Clang reads and writes UTF-8 only, while the program's narrow string and character literals
must be GBK bytes (GCC: -fexec-charset=GBK) and some sources are GBK text (-finput-charset=GBK).
This takes those two options out of the command, inlines the source's includes (clang
-frewrite-includes, which also makes the dependency file as asked), rewrites every narrow
literal's non-ASCII characters as \\x escapes of their bytes in the execution charset, and
compiles the result. Wide and UTF literals (L, u, U, u8) are left as Clang makes them, as GCC
leaves them. Any other command runs unchanged.
"""
import os
import re
import subprocess
import sys

CHARSET_OPTION = re.compile(r"^-f(exec|input)-charset=(.+)$")
DEPENDENCY_OPTIONS = {"-MD", "-MMD"}
DEPENDENCY_OPTIONS_WITH_VALUE = {"-MT", "-MF", "-MQ"}
HEX = b"0123456789abcdefABCDEF"


def split_charsets(args):
    charsets, rest = {}, []
    for a in args:
        m = CHARSET_OPTION.match(a)
        if m:
            charsets[m.group(1)] = m.group(2)
        else:
            rest.append(a)
    return charsets, rest


def escape(body, charset):
    """A literal's body (bytes between the quotes) with non-ASCII characters as \\x escapes."""
    text = body.decode("utf-8")
    out, after_escape = [], False
    for ch in text:
        if ord(ch) < 0x80:
            if after_escape and ch.encode() in HEX:
                out.append('""')  # ends the hex escape before a hex digit
            out.append(ch)
            after_escape = False
        else:
            out.append("".join(f"\\x{b:02X}" for b in ch.encode(charset)))
            after_escape = True
    return "".join(out).encode("ascii")


# What stays as written: comments, directives other than #define (line markers, the original
# #include lines, #pragma, #error), prefixed literals and digit separators (1'000); raw strings
# are kept apart to refuse non-ASCII ones. What is rewritten: narrow literals.
TOKEN = re.compile(rb"""
    (?P<keep>
        //[^\n]*
      | /\*.*?\*/
      | ^[ \t]*\#(?![ \t]*define\b)[^\n]*(?:(?<=\\)\n[^\n]*)*
      | (?<![A-Za-z0-9_])(?:u8|u|U|L)(?:"(?:\\.|[^"\\\n])*"|'(?:\\.|[^'\\\n])*')
      | [A-Za-z0-9_]'
    )
  | (?P<raw>(?<![A-Za-z0-9_])(?P<prefix>u8|u|U|L)?R"(?P<delim>[^()\\ \n]{0,16})\(.*?\)(?P=delim)")
  | (?P<literal>"(?:\\.|[^"\\\n])*"|'(?:\\.|[^'\\\n])*')
""", re.S | re.M | re.X)


def rewrite(text, charset):
    """The source with its narrow literals' non-ASCII characters escaped."""
    if text.isascii():
        return text

    def one(m):
        if m.group("raw") is not None and m.group("prefix") is None and not m.group(0).isascii():
            raise ValueError("a raw string literal with non-ASCII text; write it escaped")
        literal = m.group("literal")
        if literal is None or literal.isascii():
            return m.group(0)
        return literal[:1] + escape(literal[1:-1], charset) + literal[:1]

    return TOKEN.sub(one, text)


def run(command):
    result = subprocess.run(command)
    if result.returncode:
        sys.exit(result.returncode)


def main(argv):
    compiler, *args = argv[1:]
    charsets, args = split_charsets(args)
    if not charsets or "-c" not in args:
        os.execvp(compiler, [compiler] + args)
    at = args.index("-c")
    source = args[at + 1]
    output = args[args.index("-o") + 1]
    flags = args[:at] + args[at + 2:]
    language = "c" if source.endswith(".c") else "c++"

    input_charset = charsets.get("input", "utf-8")
    if input_charset.lower().replace("-", "") != "utf8":
        # Clang reads UTF-8: the source is handed over converted (it includes system headers only).
        with open(source, "rb") as f:
            text = f.read().decode(input_charset)
        source = output + ".utf8" + os.path.splitext(source)[1]
        with open(source, "wb") as f:
            f.write(text.encode("utf-8"))

    # Includes inlined, macros kept: warnings see the code as written.
    preprocessed = output + ".rewritten"
    preprocess = [a for a in flags]
    i = preprocess.index("-o")
    preprocess[i + 1] = preprocessed
    run([compiler] + preprocess + ["-E", "-frewrite-includes", source])
    with open(preprocessed, "rb") as f:
        text = f.read()
    try:
        text = rewrite(text, charsets.get("exec", "utf-8"))
    except (ValueError, UnicodeError) as e:
        sys.exit(f"{source}: {e}")
    with open(preprocessed, "wb") as f:
        f.write(text)

    compile_flags, skip = [], False
    for a in flags:
        if skip:
            skip = False
        elif a in DEPENDENCY_OPTIONS:
            pass
        elif a in DEPENDENCY_OPTIONS_WITH_VALUE:
            skip = True
        else:
            compile_flags.append(a)
    run([compiler] + compile_flags + ["-x", language, "-c", preprocessed])
    os.remove(preprocessed)


if __name__ == "__main__":
    main(sys.argv)
