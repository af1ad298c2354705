"""The agent: an OpenAI Agents SDK agent, run once per task.

Add tools here: give Agent(...) a tools=[...] list of @function_tool functions.
"""

import os

from agents import Agent, Runner

SYSTEM_PROMPT = os.environ.get("SYSTEM_PROMPT") or "You are a helpful agent. Answer briefly."
MODEL = os.environ.get("MODEL")


def run(task: str) -> str:
    options = {"model": MODEL} if MODEL else {}
    agent = Agent(name="@NAME@", instructions=SYSTEM_PROMPT, **options)
    result = Runner.run_sync(agent, task)
    return str(result.final_output)
