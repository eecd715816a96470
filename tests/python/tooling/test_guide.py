"""The user's guide's code blocks run, in order, in one namespace."""
import pathlib
import re

GUIDE = pathlib.Path(__file__).resolve().parents[3] / "docs" / "USING.md"


def test_the_guide_s_code_blocks_run():
    blocks = re.findall(r"```python\n(.*?)```", GUIDE.read_text(), re.S)
    assert len(blocks) >= 7
    scope = {}
    for i, block in enumerate(blocks):
        exec(compile(block, f"{GUIDE.name} block {i + 1}", "exec"), scope)
