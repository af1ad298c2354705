"""The agent: a LangChain agent on LangGraph, invoked once per task.

Add tools here: put your tool functions into the tools=[...] list below.
"""

import functools
import os

from langchain.agents import create_agent

SYSTEM_PROMPT = os.environ.get("SYSTEM_PROMPT") or "You are a helpful agent. Answer briefly."
MODEL = os.environ.get("MODEL") or "anthropic:claude-sonnet-5-5"  # "provider:model"


@functools.cache
def graph():
    return create_agent(model=MODEL, tools=[], system_prompt=SYSTEM_PROMPT)


def run(task: str) -> str:
    state = graph().invoke({"messages": [{"role": "user", "content": task}]})
    return state["messages"][-1].text
