"""The agent: one call to the Anthropic Messages API per task.

Add tools here: pass tools=[...] to messages.create and answer the tool_use
blocks of the reply in a loop.
"""

import functools
import os

import anthropic

SYSTEM_PROMPT = os.environ.get("SYSTEM_PROMPT") or "You are a helpful agent. Answer briefly."
MODEL = os.environ.get("MODEL") or "claude-sonnet-5-5"


@functools.cache
def client():
    return anthropic.Anthropic()  # reads ANTHROPIC_API_KEY


def run(task: str) -> str:
    reply = client().messages.create(
        model=MODEL,
        max_tokens=2048,
        system=SYSTEM_PROMPT,
        messages=[{"role": "user", "content": task}],
    )
    return "".join(block.text for block in reply.content if block.type == "text")
