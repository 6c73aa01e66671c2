#!/usr/bin/env python3
"""Every link of the README and the docs/ pages leads somewhere: the file exists and,
where the link names a heading (#anchor), the page has that heading."""
import re
import sys
from pathlib import Path

LINK = re.compile(r'!?\[(?:[^\]\\]|\\.)*\]\(([^)\s]+)(?:\s+"[^"]*")?\)')
HEADING = re.compile(r'^(#{1,6})\s+(.*?)\s*#*\s*$')


def slug(heading):
    """The anchor a heading gets on the usual Markdown sites (GitHub, GitLab)."""
    text = re.sub(r'`([^`]*)`', r'\1', heading)
    text = re.sub(r'\[([^\]]*)\]\([^)]*\)', r'\1', text).strip().lower()
    text = re.sub(r'[^\w\- ]', '', text)
    return text.replace(' ', '-')


def prose_lines(path):
    """Lines outside fenced code, with inline code blanked out."""
    fence = None
    for number, line in enumerate(path.read_text(encoding='utf-8').split('\n'), 1):
        stripped = line.lstrip()
        if fence:
            if stripped.startswith(fence):
                fence = None
            continue
        if stripped.startswith('```') or stripped.startswith('~~~'):
            fence = stripped[:3]
            continue
        yield number, re.sub(r'`[^`]*`', '``', line)


def anchors(path):
    seen, found = {}, set()
    for _, line in prose_lines(path):
        match = HEADING.match(line)
        if not match:
            continue
        base = slug(HEADING.match(line).group(2))
        count = seen.get(base, 0)
        seen[base] = count + 1
        found.add(base if count == 0 else f'{base}-{count}')
    return found


def broken_links(page, root):
    for number, line in prose_lines(page):
        for target in LINK.findall(line):
            if re.match(r'^[a-z][a-z0-9+.-]*:', target):
                continue  # a URL or mailto: leaves the tree
            file_part, _, anchor = target.partition('#')
            linked = (page.parent / file_part).resolve() if file_part else page
            place = f'{page.relative_to(root)}:{number}'
            if not linked.exists():
                yield f'{place}: link "{target}" leads to a missing file'
            elif anchor and linked.suffix == '.md' and anchor not in anchors(linked):
                yield f'{place}: link "{target}" names no heading of {file_part or page.name}'


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else '.').resolve()
    pages = [root / 'README.md', *sorted((root / 'docs').glob('*.md'))]
    pages += [p for p in (root / 'examples' / 'README.md', root / 'farm' / 'README.md') if p.exists()]
    problems = [problem for page in pages for problem in broken_links(page, root)]
    for problem in problems:
        print(problem, file=sys.stderr)
    if problems:
        print(f'{len(problems)} broken link(s); a link takes a file relative to its page, '
              'and #anchor the anchor of one of that file\'s headings', file=sys.stderr)
        return 1
    print(f'{len(pages)} pages, every link resolves')
    return 0


if __name__ == '__main__':
    sys.exit(main())
