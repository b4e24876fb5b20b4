// Reads {"family": …, "body": base64, "runs": n} on standard input, hands the bytes to the
// provider's official SDK as the answer of every model-list request, lets the SDK's `models.list`
// iterate every page it would read, and prints {"models": [{"id": …, "supportedActions": …}],
// "requests": n, "milliseconds": [one figure per run]}: the models the SDK sees (in its order) and
// how long each run took inside Node.js, without starting Node.js or reading standard input.
// Families: openAI, anthropic, gemini.

import Anthropic from '@anthropic-ai/sdk';
import { GoogleGenAI } from '@google/genai';
import OpenAI from 'openai';
import { performance } from 'node:perf_hooks';

const input = JSON.parse(await new Promise((resolve) => {
    let text = '';
    process.stdin.setEncoding('utf8');
    process.stdin.on('data', (piece) => { text += piece; });
    process.stdin.on('end', () => resolve(text));
}));
const body = new Uint8Array(Buffer.from(input.body, 'base64'));
const runs = Math.max(1, input.runs ?? 1);

// A body announcing a further page is answered with the same bytes again, so an SDK that follows
// pages forever is stopped here rather than hanging the caller.
const maxRequests = 50;
let requests = 0;
const recordedFetch = async () => {
    if (++requests > maxRequests)
        throw new Error(`the SDK asked for more than ${maxRequests} pages`);
    return new Response(body, { status: 200, headers: { 'content-type': 'application/json' } });
};

const baseURL = 'http://127.0.0.1:9/v1';

async function listOnce() {
    const models = [];
    switch (input.family) {
    case 'openAI': {
        const client = new OpenAI({ apiKey: 'test', baseURL, fetch: recordedFetch, maxRetries: 0 });
        for await (const model of client.models.list())
            models.push({ id: model.id });
        break;
    }
    case 'anthropic': {
        const client = new Anthropic({ apiKey: 'test', baseURL, fetch: recordedFetch, maxRetries: 0 });
        for await (const model of client.models.list())
            models.push({ id: model.id });
        break;
    }
    case 'gemini': {
        globalThis.fetch = recordedFetch;
        const ai = new GoogleGenAI({ apiKey: 'test', httpOptions: { baseUrl: 'http://127.0.0.1:9' } });
        for await (const model of await ai.models.list())
            models.push({ id: model.name, supportedActions: model.supportedActions ?? null });
        break;
    }
    default:
        throw new Error(`unknown family ${input.family}`);
    }
    return models;
}

let models = [];
const milliseconds = [];
let requestsPerRun = 0;
for (let run = 0; run < runs; ++run) {
    requests = 0;
    const start = performance.now();
    models = await listOnce();
    milliseconds.push(performance.now() - start);
    requestsPerRun = requests;
}
process.stdout.write(JSON.stringify({ models, requests: requestsPerRun, milliseconds }));
